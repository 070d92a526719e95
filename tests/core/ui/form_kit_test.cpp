#include "core/row_list_model.h"
#include "core/ui/app_palette.h"
#include "support/qml_harness.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QStyleHints>

#include <gtest/gtest.h>

namespace {

// The visible text item of the tree showing exactly `text`, or null.
QQuickItem* visibleTextItem(QQuickItem* root, const QString& text)
{
    QList<QQuickItem*> queue{root};
    while (!queue.isEmpty()) {
        QQuickItem* item = queue.takeFirst();
        if (!item->isVisible())
            continue;
        if (item->inherits("QQuickText") && item->property("text").toString() == text)
            return item;
        queue << item->childItems();
    }
    return nullptr;
}

} // namespace

// A field's label stays in view once text is typed in, clear of the text: on the border, or above
// the frame. The hint is only for an empty field.
struct LabelCase {
    const char* name;
    const char* type;
    bool labelAbove;
};

class FieldLabelTest : public ::testing::TestWithParam<LabelCase> {};

TEST_P(FieldLabelTest, TheLabelStaysClearOfTypedTextAndTheHintGoes)
{
    const auto& c = GetParam();
    QmlHarness qml;
    const QByteArray source =
        QByteArray("import QtQuick\nimport Korvalinde.Ui\nItem {\n width: 400; height: 200\n ") + c.type +
        " { objectName: \"field\"; y: 40; width: 360; label: \"Inspector\"; hint: \"Who "
        "inspects\"; labelAbove: " +
        (c.labelAbove ? "true" : "false") + " }\n}\n";
    ASSERT_NE(qml.loadQml(source), nullptr);
    auto* field = qml.find("field");
    ASSERT_NE(field, nullptr);
    field->forceActiveFocus();
    qml.settle();
    if (c.labelAbove) {
        EXPECT_NE(visibleTextItem(field, QStringLiteral("Who inspects")), nullptr);
    }

    ASSERT_TRUE(qml.setText(QStringLiteral("field"), QStringLiteral("Dana Okafor")));
    field->setFocus(false);
    // The label moves above the text, and the hint goes, once the field holds text.
    const auto moved = [&] {
        QQuickItem* l = visibleTextItem(field, QStringLiteral("Inspector"));
        return l &&
               l->mapToItem(field, QPointF(0, l->height())).y() <= field->property("topPadding").toReal() &&
               !visibleTextItem(field, QStringLiteral("Who inspects"));
    };
    qml.waitFor(moved);

    QQuickItem* label = visibleTextItem(field, QStringLiteral("Inspector"));
    ASSERT_NE(label, nullptr);
    const qreal labelBottom = label->mapToItem(field, QPointF(0, label->height())).y();
    // The field is its own text input: its text starts below its top padding.
    const qreal textTop = field->property("topPadding").toReal();
    EXPECT_LE(labelBottom, textTop) << "label bottom " << labelBottom << ", text top " << textTop;
    EXPECT_EQ(visibleTextItem(field, QStringLiteral("Who inspects")), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Fields, FieldLabelTest,
                         ::testing::Values(LabelCase{"fieldOnTheBorder", "AppTextField", false},
                                           LabelCase{"fieldAbove", "AppTextField", true},
                                           LabelCase{"areaOnTheBorder", "AppTextArea", false},
                                           LabelCase{"areaAbove", "AppTextArea", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A focused field draws the kit's cursor, which blinks where the platform blinks one; a field
// without focus draws none.
TEST(AppTextFieldTest, AFocusedFieldDrawsTheKitsBlinkingCursor)
{
    QmlHarness qml;
    ASSERT_NE(qml.loadQml(R"(
        import QtQuick
        import Korvalinde.Ui
        Item {
            width: 400; height: 200
            AppTextField { objectName: "field"; y: 40; width: 360; label: "Inspector" }
        })"),
              nullptr);
    QQuickItem* field = qml.find("field");
    ASSERT_NE(field, nullptr);
    field->forceActiveFocus();
    qml.settle();
    QQuickItem* cursor = qml.find("fieldCursor");
    ASSERT_NE(cursor, nullptr);
    EXPECT_TRUE(cursor->isVisible());
    EXPECT_EQ(cursor->width(), 2);
    if (QGuiApplication::styleHints()->cursorFlashTime() > 0) {
        EXPECT_TRUE(qml.waitFor([&] { return cursor->opacity() == 0; }));
        EXPECT_TRUE(qml.waitFor([&] { return cursor->opacity() == 1; }));
    }
    field->setFocus(false);
    qml.settle();
    EXPECT_FALSE(cursor->isVisible());
    qml.checkNoWarnings();
}

// The drop-down shows the value only when it is among its items, else the hint; a choice gives
// the item's value, not its label.
TEST(AppDropdownTest, ShowsTheHintForAValueNotAmongTheItemsAndGivesTheChosenValue)
{
    QmlHarness qml;
    ASSERT_NE(qml.loadQml(R"(
        import QtQuick
        import Korvalinde.Ui
        Item {
            width: 400; height: 200
            property string picked
            AppDropdown {
                objectName: "kind"; width: 360; label: "Kind"; hint: "Choose one"; value: "gone"
                items: [{ value: "a", label: "Alpha" }, { value: "b", label: "Beta" }]
                onChosen: (value) => parent.picked = value
            }
        })"),
              nullptr);
    auto* box = qml.find("kindBox");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->property("displayText").toString(), QStringLiteral("Choose one"));
    QMetaObject::invokeMethod(box, "activated", Q_ARG(int, 1));
    EXPECT_EQ(qml.rootItem()->property("picked").toString(), QStringLiteral("b"));
    qml.find("kind")->setProperty("value", QStringLiteral("a"));
    EXPECT_EQ(box->property("displayText").toString(), QStringLiteral("Alpha"));
}

// A page's list model as the items: its rows' labels are listed, a choice gives the row's value,
// and rows read again (the same count, new labels) show at once.
TEST(AppDropdownTest, TakesAListModelAndFollowsItsRows)
{
    QmlHarness qml;
    ASSERT_NE(qml.loadQml(R"(
        import QtQuick
        import Korvalinde.Ui
        Item {
            width: 400; height: 200
            property string picked
            AppDropdown {
                objectName: "kind"; width: 360; label: "Kind"; hint: "Choose one"; value: "b"
                onChosen: (value) => parent.picked = value
            }
        })"),
              nullptr);
    QString second = QStringLiteral("Beta");
    RowListModel model(
        {"value", "label"},
        [&second] {
            return QVariantList{QVariantMap{{QStringLiteral("value"), QStringLiteral("a")},
                                            {QStringLiteral("label"), QStringLiteral("Alpha")}},
                                QVariantMap{{QStringLiteral("value"), QStringLiteral("b")},
                                            {QStringLiteral("label"), second}}};
        },
        nullptr);
    qml.find("kind")->setProperty("items", QVariant::fromValue<QObject*>(&model));
    auto* box = qml.find("kindBox");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->property("displayText").toString(), QStringLiteral("Beta"));
    QMetaObject::invokeMethod(box, "activated", Q_ARG(int, 0));
    EXPECT_EQ(qml.rootItem()->property("picked").toString(), QStringLiteral("a"));
    second = QStringLiteral("Bravo");
    model.reread();
    EXPECT_EQ(box->property("displayText").toString(), QStringLiteral("Bravo"));
}

// An inspection item's status colour: satisfactory, defect, and anything else not applicable.
TEST(AppPaletteTest, InspectionStatusColours)
{
    const AppPalette palette;
    EXPECT_EQ(palette.inspectionStatus(QStringLiteral("Satisfactory")),
              palette.property("teal").value<QColor>());
    EXPECT_EQ(palette.inspectionStatus(QStringLiteral("Defect")), palette.property("rose").value<QColor>());
    EXPECT_EQ(palette.inspectionStatus(QStringLiteral("N/A")), palette.property("naGrey").value<QColor>());
    EXPECT_EQ(palette.inspectionStatus(QString()), palette.property("naGrey").value<QColor>());
}
