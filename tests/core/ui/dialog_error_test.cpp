#include "support/qml_harness.h"

#include <QQuickItem>

#include <gtest/gtest.h>

namespace {

// A dialog whose form is taller than the window, its error last, under the given body.
QByteArray dialogPage(const char* body, const char* bodyEnd)
{
    return QByteArray(R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.Ui
Item {
    id: page
    width: 800; height: 500
    property string error: ""
    AppDialog {
        id: dialog
        objectName: "formDialog"
        title: "A long form"
        height: Math.min(implicitHeight, parent.height - 32)
        errorItem: formError
        contentItem: )") +
           body + R"(
            ColumnLayout {
                width: 300
                spacing: 12
                Rectangle { objectName: "topField"; Layout.fillWidth: true; implicitHeight: 900; color: "#ddd" }
                DataText {
                    id: formError
                    objectName: "formError"
                    Layout.fillWidth: true
                    visible: page.error !== ""
                    text: page.error
                    wrapMode: Text.Wrap
                }
                Text { Layout.fillWidth: true; text: "A tip under the error." }
            }
        )" +
           bodyEnd +
           R"(
    }
}
)";
}

} // namespace

// An error that shows below the visible part of a scrolled dialog body is scrolled into sight,
// whichever way the body scrolls; cleared, it leaves the body where the user put it.
TEST(DialogErrorTest, AnErrorBelowTheVisiblePartOfTheBodyIsScrolledIntoSight)
{
    const struct {
        const char* name;
        const char* body;
        const char* end;
    } bodies[] = {
        // A Flickable has no natural height of its own: as every dialog's body, it asks for its column's.
        {"Flickable",
         "Flickable { id: body; implicitHeight: column.implicitHeight; contentHeight: column.implicitHeight; "
         "clip: true\n",
         "}"},
        {"ScrollView", "ScrollView { id: body; clip: true\n", "}"},
    };
    for (const auto& b : bodies) {
        SCOPED_TRACE(b.name);
        QmlHarness qml(QSize(800, 500));
        QByteArray source = dialogPage(b.body, b.end);
        // The Flickable needs the column's id for its content height.
        source.replace("            ColumnLayout {\n",
                       "            ColumnLayout {\n                id: column\n");
        QObject* page = qml.loadQml(source);
        ASSERT_NE(page, nullptr);
        QObject* dialog = qml.findObject(QStringLiteral("formDialog"));
        ASSERT_NE(dialog, nullptr);
        QMetaObject::invokeMethod(dialog, "open");
        ASSERT_TRUE(qml.waitFor([&] { return dialog->property("opened").toBool(); }));
        auto* content = dialog->property("contentItem").value<QQuickItem*>();
        ASSERT_NE(content, nullptr);
        const QRectF seen = content->mapRectToScene(QRectF(0, 0, content->width(), content->height()));
        ASSERT_LT(seen.height(), 500);

        page->setProperty("error", QStringLiteral("Choose a staff member."));
        QQuickItem* error = qml.find(QStringLiteral("formError"));
        ASSERT_TRUE(qml.waitFor([&] {
            const QRectF at = error->mapRectToScene(QRectF(0, 0, error->width(), error->height()));
            return error->isVisible() && error->height() > 0 && at.top() >= seen.top() - 0.5 &&
                   at.bottom() <= seen.bottom() + 0.5;
        })) << "error at "
            << error->mapToScene(QPointF(0, 0)).y() << " (" << error->height() << " high), body shows "
            << seen.top() << " to " << seen.bottom();
        qml.screenshot(QStringLiteral("dialog_error_%1.png").arg(QString::fromLatin1(b.name)));
    }
}
