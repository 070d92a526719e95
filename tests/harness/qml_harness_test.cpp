/*
 * Drives the QML test harness through small inline documents and checks what it reports back. A
 * test loads a source string with loadQml, acts on the returned root or on controls found by
 * objectName, then reads properties of the root to see what really happened. Warnings are the
 * second channel: a document that provokes one has to show it in unexpectedWarnings, and the test
 * then declares it with expectWarning before the harness goes out of scope. The remaining tests
 * cover window activation, nested harnesses, and clicks that must wait or must fail.
 */
#include "support/qml_harness.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

// Declared by hand because the tests include no header for it. The parameter list has to match the
// one QtGui exports, or linking fails.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* receiver, ulong timestamp, int key,
                                               Qt::KeyboardModifiers modifiers, const QString& text,
                                               bool autorep, ushort count);

// The harness must see the warnings a broken page produces, or every smoke test passes vacuously.
struct WarningCase {
    const char* name;
    const char* body;
};

class QmlHarnessWarningTest : public ::testing::TestWithParam<WarningCase> {};

TEST_P(QmlHarnessWarningTest, SeesTheWarning)
{
    QmlHarness qml;
    // The body becomes the content of an Item, so a case may hold property bindings, a signal
    // handler or a child object.
    const QByteArray source =
        QByteArray("import QtQuick\nimport Korvalinde\nItem {\n") + GetParam().body + "\n}\n";
    // Loading still succeeds in these cases: a failing binding or a missing image produces a
    // warning, not a load error, so the root exists.
    ASSERT_NE(qml.loadQml(source), nullptr);
    EXPECT_FALSE(qml.unexpectedWarnings().isEmpty());
    // The pattern "." matches any non-empty message, which covers whatever text the case produced.
    qml.expectWarning(QRegularExpression("."));
}

// The lambda puts the case name into the test name, as in SeesTheWarning/typeError. gtest needs
// these names unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Harness, QmlHarnessWarningTest,
    ::testing::Values(WarningCase{"consoleWarn", R"(Component.onCompleted: console.warn("careful"))"},
                      WarningCase{"typeError", R"(width: undefinedThing.width)"},
                      WarningCase{"badAssignment", R"(property int count: Qt.platform.os)"},
                      WarningCase{"bindingLoop", R"(width: height + 1; height: width + 1)"},
                      WarningCase{"missingImage", R"(Image { source: "qrc:/nothing/here.png" })"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QmlHarnessTest, FindsClicksAndEditsControls)
{
    QmlHarness qml;
    QObject* root = qml.loadQml(R"(
        import QtQuick
        import QtQuick.Controls
        Item {
            property int clicks: 0
            property string edited
            width: 300; height: 200
            Column {
                Button { objectName: "go"; text: "Go"; onClicked: clicks++ }
                TextField { objectName: "name"; onTextEdited: edited = text }
            }
        })");
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(qml.click("go"));
    EXPECT_EQ(root->property("clicks").toInt(), 1);
    EXPECT_TRUE(qml.setText("name", "Ada"));
    // textEdited is emitted for user editing and not for an assignment to text, so this shows that
    // setText goes through the control as typing does.
    EXPECT_EQ(root->property("edited").toString(), "Ada");
    EXPECT_EQ(qml.find("missing"), nullptr);
    // One condition holds from the start and the next can never hold, which covers both results of
    // waitFor.
    EXPECT_TRUE(qml.waitFor([root] { return root->property("clicks").toInt() == 1; }, 100));
    EXPECT_FALSE(qml.waitFor([] { return false; }, 20));
}

// A page's window is the one the keyboard serves, as the application's is for its user: a window
// shortcut (a dialog's Escape) fires, on an X server without a window manager too.
TEST(QmlHarnessTest, TheWindowTakesTheKeyboardAndItsShortcutsFire)
{
    QmlHarness qml;
    QObject* root = qml.loadQml(R"(
        import QtQuick
        Item {
            property int escapes: 0
            width: 300; height: 200
            Shortcut { sequence: "Esc"; onActivated: escapes++ }
        })");
    ASSERT_NE(root, nullptr);
    // A Shortcut has window context by default and matches only while its window is active, so the
    // key below depends on this.
    EXPECT_TRUE(qml.window()->isActive());
    // As the keyboard delivers a key: offered to the shortcuts first.
    EXPECT_TRUE(
        qt_sendShortcutOverrideEvent(qml.window(), 0, Qt::Key_Escape, Qt::NoModifier, QString(), false, 1));
    EXPECT_EQ(root->property("escapes").toInt(), 1);
}

TEST(QmlHarnessTest, OuterHarnessStillSeesWarningsAfterAnInnerOneCloses)
{
    QmlHarness outer;
    QObject* root = outer.loadQml(R"(
        import QtQuick
        Item { function warn() { console.warn("outer warning") } })");
    ASSERT_NE(root, nullptr);
    {
        QmlHarness inner;
        ASSERT_NE(inner.loadQml("import QtQuick\nItem {}\n"), nullptr);
    }
    // Invoked after the inner harness is destroyed, so the message can reach outer only if closing
    // inner left outer's capture working.
    QMetaObject::invokeMethod(root, "warn");
    EXPECT_EQ(outer.unexpectedWarnings(), QStringList{"outer warning"});
    outer.expectWarning(QRegularExpression("outer warning"));
}

// A user clicks what is on screen: a page still sliding onto its stack and a dialog still fading
// out are waited for, so the click lands on the button and not beside it or on the dialog's shade.
TEST(QmlHarnessTest, AClickWaitsForAPushAndForADialogToClose)
{
    QmlHarness qml(QSize(400, 300));
    QObject* root = qml.loadQml(R"(
import QtQuick
import QtQuick.Controls
Item {
    width: 400; height: 300
    property int pressed: 0
    function pushPage() { stack.push(page) }
    StackView { id: stack; anchors.fill: parent; initialItem: Item {} }
    Component {
        id: page
        Item {
            Button { objectName: "pagedButton"; x: 20; y: 20; text: "Go"; onClicked: root.pressed += 1 }
        }
    }
    Dialog {
        objectName: "shade"
        anchors.centerIn: parent
        modal: true
        width: 100; height: 60
        exit: Transition { NumberAnimation { property: "opacity"; to: 0; duration: 400 } }
    }
    id: root
}
)");
    ASSERT_NE(root, nullptr);
    QMetaObject::invokeMethod(root, "pushPage");
    ASSERT_TRUE(qml.click(QStringLiteral("pagedButton")));
    EXPECT_EQ(root->property("pressed").toInt(), 1);

    QObject* shade = qml.findObject(QStringLiteral("shade"));
    QMetaObject::invokeMethod(shade, "open");
    // opened turns true once the enter transition is over, so the close below starts from a fully
    // shown dialog and runs its 400 ms fade.
    ASSERT_TRUE(qml.waitFor([&] { return shade->property("opened").toBool(); }));
    QMetaObject::invokeMethod(shade, "close");
    ASSERT_TRUE(qml.click(QStringLiteral("pagedButton")));
    EXPECT_EQ(root->property("pressed").toInt(), 2);
}

TEST(QmlHarnessTest, AClickOutsideTheWindowFails)
{
    QmlHarness qml(QSize(200, 200));
    ASSERT_NE(qml.loadQml(R"(
import QtQuick
Item { width: 200; height: 200; Rectangle { objectName: "away"; x: 500; width: 10; height: 10 } }
)"),
              nullptr);
    // Starts as true so that the last check proves click returned false, rather than reading an
    // untouched initial value.
    bool clicked = true;
    // The item begins at x 500 in a window 200 wide. The macro swallows the one failure click
    // records, and fails itself if there is none or its text differs.
    EXPECT_NONFATAL_FAILURE(clicked = qml.click(QStringLiteral("away")), "Clicked outside the window");
    EXPECT_FALSE(clicked);
}
