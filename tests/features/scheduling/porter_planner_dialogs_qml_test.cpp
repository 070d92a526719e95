/*
 * Drives the planner dialogs as a user would: one dialog is loaded into a small host item, opened
 * through its QML function, then typed into and clicked by object name. open() has to come first,
 * because it sets the root and dialog pointers that the other helpers read. The host item keeps
 * the last returned value and a running count of closings, and the tests wait on that count before
 * they trust the value. Some checks go past the controls to the dialog's state object, and one
 * plain test calls the time rule without any window.
 */
#include "core/saas/saas_test_support.h"

#include "features/scheduling/porter_planner_dialog_states.h"
#include "support/qml_page_test.h"

#include <QKeyEvent>
#include <QQuickItem>

namespace {

// The four planner dialogs, each in a window of its own, with what each last returned.
struct PorterDialogsQmlTest : SaasFixture, QmlPageTest {
    QObject* root = nullptr;
    QObject* dialog = nullptr;

    // Puts the component name into the host text at %1, so the name must be a type that the two
    // imports provide. The handler stores the value before it raises the count, so once closings
    // has moved, last already belongs to that closing. Starting last at "none" lets a test tell a
    // returned null from no return at all.
    void open(const QString& component)
    {
        qml = std::make_unique<QmlHarness>(QSize(900, 700));
        const QByteArray text = QStringLiteral(R"(
import QtQuick
import Korvalinde.Scheduling
Item {
    id: host
    property var last: "none"
    property int closings: 0
    %1 { objectName: "dialogUnderTest"; onFinished: (value) => { host.last = value; host.closings += 1 } }
}
)")
                                    .arg(component)
                                    .toUtf8();
        root = qml->loadQml(text, {{"width", 900}, {"height", 700}});
        ASSERT_NE(root, nullptr);
        dialog = qml->findObject("dialogUnderTest");
        ASSERT_NE(dialog, nullptr);
    }
    // The argument is wrapped as QVariant because an untyped QML function takes its parameters as
    // QVariant, and invokeMethod matches on the argument types. The settle afterwards lets
    // bindings and focus catch up before the caller looks at the dialog.
    void call(const char* function, const QVariant& a)
    {
        ASSERT_TRUE(QMetaObject::invokeMethod(dialog, function, Q_ARG(QVariant, a)));
        qml->settle();
    }
    void call(const char* function, const QVariant& a, const QVariant& b)
    {
        ASSERT_TRUE(QMetaObject::invokeMethod(dialog, function, Q_ARG(QVariant, a), Q_ARG(QVariant, b)));
        qml->settle();
    }
    bool isOpen() const { return dialog->property("visible").toBool(); }
    // Waits for both halves of a closing: the dialog is hidden and finished has fired the expected
    // number of times. The count runs from the load of the page, so a test with several openings
    // passes the new total, not 1 each time.
    bool closedWith(int closings)
    {
        return qml->waitFor([&] { return !isOpen() && root->property("closings").toInt() == closings; });
    }
    QVariant last() const { return root->property("last"); }
    // Gives the state object behind the dialog, or null if dialogState is not of type T.
    template <typename T> T* form() const { return dialog->property("dialogState").value<T*>(); }
    QString shownTime() const
    {
        return qml->findObject("taskTimeFieldBox")->property("displayText").toString();
    }
    // The id is the first three characters of the title, so "Mop stairs" gets "Mop". Titles used
    // in one list need different beginnings if their ids are to differ.
    static QVariantMap templateRow(const QString& title, const QString& details)
    {
        return {{"id", title.left(3)}, {"title", title}, {"details", details}, {"is_active", true}};
    }
};

} // namespace

TEST(PorterDialogRules, TheTimeDialogOpensOnTheNearestGridTime)
{
    // The expected times lie on a half-hour grid from 360 (6:00 AM) to 1320 (10:00 PM). 375 is
    // midway between 360 and 390 and goes up to 390, and 885 goes up to 900 in the same way. Times
    // outside the range land on its nearer end: 100 becomes 360 and 1400 becomes 1320.
    const struct {
        int given;
        int opening;
    } cases[] = {{375, 390}, {100, 360}, {1400, 1320}, {885, 900}, {300, 360}, {1380, 1320}, {345, 360}};
    for (const auto& c : cases)
        EXPECT_EQ(TaskTimeDialogState::openingMinute(c.given), c.opening) << c.given;
}

TEST_F(PorterDialogsQmlTest, TheTimeDialogListsTheGridAndReturnsTheSelection)
{
    open("TaskTimeDialog");
    const struct {
        int given;
        const char* shown;
    } cases[] = {{375, "6:30 AM"}, {100, "6:00 AM"}, {1400, "10:00 PM"}, {885, "3:00 PM"}};
    for (const auto& c : cases) {
        call("openAt", c.given);
        ASSERT_TRUE(isOpen());
        EXPECT_EQ(shownTime(), QString::fromUtf8(c.shown)) << c.given;
        // Read afresh on each pass, so the wait below is for this opening's own closing.
        const int closings = root->property("closings").toInt();
        ASSERT_TRUE(qml->click("taskTimeCancel"));
        ASSERT_TRUE(closedWith(closings + 1));
        EXPECT_TRUE(last().isNull());
    }
    // From 360 to 1320 in steps of 30 makes 960 / 30 + 1 = 33 entries, both ends included.
    EXPECT_EQ(form<TaskTimeDialogState>()->options().size(), 33);

    call("openAt", 375);
    EXPECT_EQ(dialog->property("title").toString(), "Choose a start time");
    shoot("porter_time_dialog.png");
    const int before = root->property("closings").toInt();
    ASSERT_TRUE(qml->click("taskTimeUse"));
    ASSERT_TRUE(closedWith(before + 1));
    EXPECT_EQ(last().toInt(), 390);

    call("openAt", 375);
    // 1020 minutes is 17 hours, shown as 5:00 PM. Setting it on the state rather than through the
    // control checks that the box follows the state and that the button returns the current
    // selection, not the opening one.
    form<TaskTimeDialogState>()->setSelection(1020);
    qml->settle();
    EXPECT_EQ(shownTime(), "5:00 PM");
    ASSERT_TRUE(qml->click("taskTimeUse"));
    ASSERT_TRUE(closedWith(before + 2));
    EXPECT_EQ(last().toInt(), 1020);
}

TEST_F(PorterDialogsQmlTest, TheChooserFiltersOnEveryKeystrokeAndReturnsTheTappedTask)
{
    open("ChooseTaskDialog");
    const QVariantList templates{templateRow("Clean lobby windows", "Squeegee, top to bottom"),
                                 templateRow("Mop stairs", "Post wet-floor signs first"),
                                 templateRow("Empty bins", "")};
    call("openWith", templates);
    EXPECT_EQ(dialog->property("title").toString(), "Choose a task");
    EXPECT_EQ(form<ChooseTaskDialogState>()->templateModel()->rowCount(), 3);
    EXPECT_EQ(form<ChooseTaskDialogState>()->matchModel()->rowCount(), 3);
    EXPECT_FALSE(shown("chooseTaskEmpty"));
    shoot("porter_choose_task_dialog.png");

    // Case is ignored, and part of a word is enough: "WINDOW" finds "Clean lobby windows".
    ASSERT_TRUE(qml->setText("chooseTaskSearch", "WINDOW"));
    qml->settle();
    ASSERT_EQ(form<ChooseTaskDialogState>()->matchModel()->rowCount(), 1);
    EXPECT_EQ(form<ChooseTaskDialogState>()->matchModel()->get(0).value("title"), "Clean lobby windows");
    // The spaces around the search are dropped, and the details are searched too, since
    // "wet-floor" stands only in the details of "Mop stairs".
    ASSERT_TRUE(qml->setText("chooseTaskSearch", "  wet-FLOOR "));
    EXPECT_EQ(form<ChooseTaskDialogState>()->matchModel()->get(0).value("title"), "Mop stairs");
    ASSERT_TRUE(qml->setText("chooseTaskSearch", "vacuum"));
    qml->settle();
    EXPECT_TRUE(shown("chooseTaskEmpty"));
    EXPECT_EQ(text("chooseTaskEmpty"), "No matching library tasks.");
    // A search is no input: leaving the chooser after one asks nothing.
    EXPECT_FALSE(dialog->property("holdsInput").toBool());
    shoot("porter_choose_task_none.png");

    ASSERT_TRUE(qml->setText("chooseTaskSearch", "mop"));
    qml->settle();
    // The view creates its row items after the model has changed, so the click has to wait until
    // the item exists. Row 0 counts within the matches: "Mop stairs" is second in the library but
    // first here.
    ASSERT_TRUE(qml->waitFor([&] { return qml->find("chooseTaskRow-0") != nullptr; }));
    ASSERT_TRUE(qml->click("chooseTaskRow-0"));
    ASSERT_TRUE(closedWith(1));
    EXPECT_EQ(last().toMap().value("title"), "Mop stairs");
    EXPECT_EQ(last().toMap().value("id"), "Mop");

    // A fresh opening forgets the search; CANCEL returns nothing.
    call("openWith", templates);
    EXPECT_EQ(text("chooseTaskSearch"), "");
    EXPECT_EQ(form<ChooseTaskDialogState>()->matchModel()->rowCount(), 3);
    ASSERT_TRUE(qml->click("chooseTaskCancel"));
    ASSERT_TRUE(closedWith(2));
    EXPECT_TRUE(last().isNull());
}

TEST_F(PorterDialogsQmlTest, TheTaskDialogNeedsANameAndReturnsTheTrimmedDraft)
{
    open("TaskTemplateDialog");
    // A null value opens the dialog for a new task; a row, as further down, opens it for editing
    // with the fields filled.
    call("openWith", QVariant());
    EXPECT_EQ(dialog->property("title").toString(), "Add task to library");
    EXPECT_EQ(text("taskTemplateName"), "");
    EXPECT_TRUE(qml->find("taskTemplateName")->hasActiveFocus());

    ASSERT_TRUE(qml->setText("taskTemplateName", "   "));
    ASSERT_TRUE(qml->click("taskTemplateSave"));
    qml->settle();
    EXPECT_TRUE(isOpen());
    EXPECT_EQ(text("taskTemplateNameError"), "Enter a task name.");
    EXPECT_TRUE(shown("taskTemplateNameError"));
    shoot("porter_task_dialog_error.png");

    ASSERT_TRUE(qml->setText("taskTemplateName", "  Mop stairs  "));
    ASSERT_TRUE(qml->setText("taskTemplateNotes", "\n Post wet-floor signs first. \n"));
    // The counter takes the text as typed, before trimming: two spaces, the ten characters of "Mop
    // stairs" and two more spaces make 14.
    EXPECT_EQ(text("taskTemplateNameCounter"), "14/150");
    ASSERT_TRUE(qml->click("taskTemplateSave"));
    ASSERT_TRUE(closedWith(1));
    // Comparing the whole map also shows that the draft carries nothing besides title and details.
    EXPECT_EQ(last().toMap(),
              (QVariantMap{{"title", "Mop stairs"}, {"details", "Post wet-floor signs first."}}));

    call("openWith", templateRow("Clean lobby windows", "Squeegee"));
    EXPECT_EQ(dialog->property("title").toString(), "Edit task");
    EXPECT_EQ(text("taskTemplateName"), "Clean lobby windows");
    EXPECT_EQ(text("taskTemplateNotes"), "Squeegee");
    EXPECT_EQ(text("taskTemplateNameError"), "");
    shoot("porter_task_dialog_edit.png");
    ASSERT_TRUE(qml->click("taskTemplateCancel"));
    ASSERT_TRUE(closedWith(2));
    EXPECT_TRUE(last().isNull());
}

TEST_F(PorterDialogsQmlTest, ThePorterDialogStartsEmptyForTheDefaultNameAndSavesOnEnter)
{
    open("PorterNameDialog");
    int before = 0;
    // A name equal to "Porter" plus the number counts as not named yet, whatever its case, so the
    // field starts empty. "Porter 3" given to porter 4 is not that porter's default and is
    // therefore kept, as the next opening shows.
    for (const char* name : {"Porter 4", "PORTER 4", "porter 4"}) {
        call("openFor", 4, QString::fromUtf8(name));
        EXPECT_EQ(text("porterNameField"), "") << name;
        ASSERT_TRUE(qml->click("porterNameCancel"));
        ASSERT_TRUE(closedWith(++before));
    }
    call("openFor", 4, "Porter 3");
    EXPECT_EQ(text("porterNameField"), "Porter 3");
    EXPECT_EQ(dialog->property("title").toString(), "Name Porter 4");
    ASSERT_TRUE(qml->click("porterNameCancel"));
    ASSERT_TRUE(closedWith(++before));
    EXPECT_TRUE(last().isNull());

    call("openFor", 4, "Porter 4");
    EXPECT_TRUE(qml->find("porterNameField")->hasActiveFocus());
    ASSERT_TRUE(qml->click("porterNameSave"));
    qml->settle();
    EXPECT_TRUE(isOpen());
    EXPECT_EQ(text("porterNameError"), "Enter the porter’s name.");
    shoot("porter_name_dialog_error.png");

    // The field holds 80 characters; a longer name set another way is refused.
    form<PorterNameDialogState>()->setName(QString(81, 'a'));
    // save() on the state returns null when it refuses and the accepted name otherwise. The pair
    // 81 and 80 pins the limit as inclusive.
    EXPECT_TRUE(form<PorterNameDialogState>()->save().isNull());
    EXPECT_EQ(text("porterNameError"), "Use 80 characters or fewer.");
    form<PorterNameDialogState>()->setName(QString(80, 'a'));
    EXPECT_EQ(form<PorterNameDialogState>()->save().toString(), QString(80, 'a'));

    ASSERT_TRUE(qml->setText("porterNameField", "  Ana Ruiz "));
    auto* field = qml->find("porterNameField");
    // The window hands key events to the item with active focus, so the field must hold it before
    // Return is sent.
    field->forceActiveFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(qml->window(), &enter);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(qml->window(), &release);
    ASSERT_TRUE(closedWith(before + 1));
    EXPECT_EQ(last().toString(), "Ana Ruiz");
}
