/*
 * Checks which changes to a form dialog raise its holdsInput flag. One QML page with a closed
 * dialog is loaded for the fixture, and a table pairs each action with the flag value expected
 * after it. The cases run in order on the same dialog, which is closed and opened again before
 * each one, so a case starts from a lowered flag. The actions reach the controls by objectName, so
 * the names in the page source and in the table must stay in step.
 */
#include "support/qml_harness.h"

#include <QDate>
#include <QQuickItem>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A kit dialog with one control of each kind a form holds, a search and a filter beside them.
const QByteArray DialogPage = R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.Ui
Item {
    width: 800; height: 700
    AppDialog {
        id: dialog
        objectName: "formDialog"
        title: "A form"
        content: ColumnLayout {
            spacing: 8
            AppTextField { objectName: "nameField"; Layout.fillWidth: true; label: "Name" }
            AppTextArea { objectName: "notesField"; Layout.fillWidth: true; label: "Notes"; lines: 2 }
            AppTextField { objectName: "searchField"; Layout.fillWidth: true; iconName: "search"; countsAsInput: false }
            AppDropdown { objectName: "kindDropdown"; Layout.fillWidth: true; label: "Kind"; items: ["One", "Two"] }
            AppDropdown { objectName: "filterDropdown"; Layout.fillWidth: true; label: "Show"; items: ["All", "Open"]
                          countsAsInput: false }
            Switch { objectName: "activeSwitch" }
            CheckBox { objectName: "agreeBox" }
            AppDatePicker { objectName: "datePicker"; firstDate: new Date(2020, 0, 1); lastDate: new Date(2030, 0, 1) }
            AppTimePicker { objectName: "timePicker" }
            // A picker of a scrolling form, as long forms hold theirs.
            Flickable {
                Layout.fillWidth: true
                implicitHeight: 40
                contentHeight: 40
                Item { width: 10; height: 10 }
                AppDatePicker { objectName: "scrolledDatePicker"; firstDate: new Date(2020, 0, 1); lastDate: new Date(2030, 0, 1) }
            }
        }
    }
}
)";

// Holds the harness and a plain pointer to the dialog inside the page it loaded; the pointer is of
// use only while that page lives. SetUp leaves the dialog closed, so a test must call reopen()
// before it acts on a control.
struct DialogInputTest : ::testing::Test {
    QmlHarness qml{QSize(800, 700)};
    QObject* dialog = nullptr;

    void SetUp() override
    {
        ASSERT_NE(qml.loadQml(DialogPage), nullptr);
        dialog = qml.findObject(QStringLiteral("formDialog"));
        ASSERT_NE(dialog, nullptr);
    }
    // Works for a dialog not yet opened too: the first wait then ends at once. Both waits matter
    // because a popup may run transitions: "opened" turns true only when the opening one is over,
    // so no action lands on a half-shown form.
    void reopen()
    {
        QMetaObject::invokeMethod(dialog, "close");
        ASSERT_TRUE(qml.waitFor([&] { return !dialog->property("visible").toBool(); }));
        QMetaObject::invokeMethod(dialog, "open");
        ASSERT_TRUE(qml.waitFor([&] { return dialog->property("opened").toBool(); }));
    }
    bool holdsInput() const { return dialog->property("holdsInput").toBool(); }
    // The inner control of a drop-down, at which a choice is raised. The name must exist in the
    // page, as the lookup is used without a check.
    QObject* box(const char* dropdown) const
    {
        return qml.findObject(QString::fromLatin1(dropdown))->property("box").value<QObject*>();
    }
};

} // namespace

// Whatever the user typed, chose, switched or picked in the dialog is input its ways out ask
// about; a search or a filter never is, nor a change the program made.
TEST_F(DialogInputTest, WhatTheUserMadeCountsAndSearchesAndFiltersDoNot)
{
    const struct {
        const char* what;
        // Returns void because the ASSERT macros inside the actions need a function without a
        // result.
        std::function<void()> act;
        bool counts;
    } cases[] = {
        {"text typed", [&] { ASSERT_TRUE(qml.setText(QStringLiteral("nameField"), QStringLiteral("Ann"))); },
         true},
        {"a note typed",
         [&] {
             auto* notes = qml.find<QQuickItem>(QStringLiteral("notesField"));
             // Focus comes before the write: this case sets the text as a property, as the
             // program's own change below does, but in a focused field, and is expected to count.
             notes->forceActiveFocus();
             notes->setProperty("text", QStringLiteral("Call first"));
         },
         true},
        {"a drop-down's choice",
         [&] { QMetaObject::invokeMethod(box("kindDropdown"), "activated", Q_ARG(int, 1)); }, true},
        {"a switch", [&] { ASSERT_TRUE(qml.click(QStringLiteral("activeSwitch"))); }, true},
        {"a box ticked", [&] { ASSERT_TRUE(qml.click(QStringLiteral("agreeBox"))); }, true},
        {"a date picked",
         [&] {
             // Raised on the picker itself, so the test need not open a calendar; 2027 lies inside
             // the picker's 2020 to 2030 range.
             QMetaObject::invokeMethod(qml.findObject(QStringLiteral("datePicker")), "picked",
                                       Q_ARG(int, 2027), Q_ARG(int, 1), Q_ARG(int, 5));
         },
         true},
        {"a date picked in a scrolling form",
         [&] {
             QMetaObject::invokeMethod(qml.findObject(QStringLiteral("scrolledDatePicker")), "picked",
                                       Q_ARG(int, 2027), Q_ARG(int, 12), Q_ARG(int, 5));
         },
         true},
        {"a time picked",
         [&] {
             QMetaObject::invokeMethod(qml.findObject(QStringLiteral("timePicker")), "picked", Q_ARG(int, 9),
                                       Q_ARG(int, 30));
         },
         true},
        {"a search", [&] { ASSERT_TRUE(qml.setText(QStringLiteral("searchField"), QStringLiteral("mop"))); },
         false},
        {"a filter's choice",
         [&] { QMetaObject::invokeMethod(box("filterDropdown"), "activated", Q_ARG(int, 1)); }, false},
        {"the program's own change",
         [&] {
             // Written with neither focus nor a click, unlike the typed and clicked cases above.
             qml.findObject(QStringLiteral("nameField"))->setProperty("text", QStringLiteral("Ann"));
             qml.findObject(QStringLiteral("activeSwitch"))->setProperty("checked", true);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reopen();
        // Shows that reopening dropped the case before: after "a time picked" the flag was true,
        // and left so it would spoil "a search", which expects false.
        ASSERT_FALSE(holdsInput());
        c.act();
        // Lets pending work finish before the flag is read, which matters most where false is
        // expected, as a late change would otherwise be missed.
        qml.settle();
        EXPECT_EQ(holdsInput(), c.counts);
    }
    // Closed, the dialog holds nothing.
    QMetaObject::invokeMethod(dialog, "close");
    ASSERT_TRUE(qml.waitFor([&] { return !dialog->property("visible").toBool(); }));
    EXPECT_FALSE(holdsInput());
}
