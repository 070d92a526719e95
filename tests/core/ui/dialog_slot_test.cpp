#include "support/qml_harness.h"

#include <QPointer>
#include <QQuickItem>

#include <gtest/gtest.h>

namespace {

// A page with one dialog in a slot; the dialog reaches the page's ids as a dialog in place would.
const QByteArray Page = R"(
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvalinde.Ui
Item {
    id: page
    width: 800; height: 600
    property int made: 0
    property string answer: "none"
    DialogSlot {
        objectName: "slot"
        sourceComponent: Component {
            AppDialog {
                objectName: "slotDialog"
                title: "Asked"
                Component.onCompleted: page.made++
                onAccepted: page.answer = "yes"
            }
        }
    }
}
)";

} // namespace

// Nothing is made until the dialog is asked for; then one dialog, the same on every ask, shown
// over the window and answering into the page, and gone with the page.
TEST(DialogSlotTest, MakesTheDialogOnceWhenFirstAskedAndDropsItWithThePage)
{
    QmlHarness qml;
    QPointer<QObject> page = qml.loadQml(Page);
    ASSERT_NE(page, nullptr);
    QObject* slot = qml.findObject(QStringLiteral("slot"));
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(qml.findObject(QStringLiteral("slotDialog")), nullptr);
    EXPECT_EQ(page->property("made").toInt(), 0);
    EXPECT_EQ(slot->property("made").value<QObject*>(), nullptr);

    QVariant first;
    QVariant second;
    ASSERT_TRUE(QMetaObject::invokeMethod(slot, "dialog", Q_RETURN_ARG(QVariant, first)));
    ASSERT_TRUE(QMetaObject::invokeMethod(slot, "dialog", Q_RETURN_ARG(QVariant, second)));
    QPointer<QObject> dialog = first.value<QObject*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(second.value<QObject*>(), dialog.data());
    EXPECT_EQ(page->property("made").toInt(), 1);
    EXPECT_EQ(qml.findObject(QStringLiteral("slotDialog")), dialog.data());

    QMetaObject::invokeMethod(dialog, "open");
    ASSERT_TRUE(qml.waitFor([&] { return dialog->property("opened").toBool(); }));
    // Over the whole window, not inside the slot's empty box.
    auto* face = dialog->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(face, nullptr);
    EXPECT_GT(face->width(), 0);
    QMetaObject::invokeMethod(dialog, "accept");
    ASSERT_TRUE(qml.waitFor([&] { return !dialog->property("visible").toBool(); }));
    EXPECT_EQ(page->property("answer").toString(), QStringLiteral("yes"));

    delete page.data();
    qml.settle();
    EXPECT_TRUE(dialog.isNull());
}
