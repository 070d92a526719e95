/*
 * Runs the roster dialogs' state objects without their QML, against a real server. A test opens a
 * state, sets its fields, drives one of its run coroutines to the end with runTask, and then
 * compares the signals it sent with the rows read back from the server. The add and manage dialogs
 * report through finished, the person editor through saved, and an empty result list means that
 * the dialog has not closed. Faults are matched on the organization or a row id as well, because
 * other tests use the same server at the same time.
 */
#include "core/localization/app_strings.h"
#include "features/scheduling/roster_dialog_states.h"
#include "features/scheduling/schedule_page_fixture.h"
#include "support/fake_file_picker.h"
#include "support/png_bytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// The three roster dialogs writing through the schedule store to the workspace server.
struct RosterDialogsE2eTest : SchedulePageFixture {
    QList<int> addResults;
    QList<bool> manageResults;
    int saves = 0;

    void SetUp() override
    {
        SchedulePageFixture::SetUp();
        // Must follow the base SetUp, which prepares the workspace that the manager belongs to.
        signIn(workspace.manager);
    }

    // name → {id, active, position, ...} of every roster row of the organization.
    QMap<QString, QJsonObject> rosterRows() const
    {
        QMap<QString, QJsonObject> out;
        for (const QJsonValue& v :
             ws.serviceSelect(MaintenanceScheduleService::RosterTable, "select=*&organization_id=eq." + org))
            out.insert(v.toObject().value("name").toString(), v.toObject());
        return out;
    }
    QStringList activeNames() const
    {
        QStringList names;
        for (const QJsonObject& row : rosterRows()) {
            if (row.value("active").toBool())
                names.append(row.value("name").toString());
        }
        // Sorted by code unit, so "Porter 10" would come before "Porter 2".
        names.sort();
        return names;
    }
    void watch(AddStaffDialogState& dialog)
    {
        QObject::connect(&dialog, &AddStaffDialogState::finished, [this](int n) { addResults.append(n); });
    }
    // The roster row as listRoster gives it.
    QVariantMap listed(const QString& id)
    {
        // runTask completes the coroutine within this expression, so the temporary service lives
        // as long as the call needs it.
        for (const QVariantMap& row : runTask(MaintenanceScheduleService(client()).listRoster(org))) {
            if (row.value("id").toString() == id)
                return row;
        }
        ADD_FAILURE() << "no roster row " << id.toStdString();
        return {};
    }
};

// Both ends are included. The names come in number order, which agrees with the sorted
// activeNames() as long as the numbers have equally many digits.
QStringList numbered(const QString& prefix, int from, int to)
{
    QStringList names;
    for (int i = from; i <= to; ++i)
        names.append(prefix + QString::number(i));
    return names;
}

} // namespace

// ---- Add Maintenance Staff ----

TEST_F(RosterDialogsE2eTest, AddAllCountsOnlyPeopleItCreated)
{
    AddStaffDialogState dialog;
    watch(dialog);
    dialog.open();
    EXPECT_EQ(dialog.groups().at(0).toMap().value("label").toString(), "Porter (6)");
    EXPECT_EQ(dialog.groups().at(1).toMap().value("label").toString(), "Maintenance Technician (3)");
    EXPECT_EQ(dialog.groups().at(2).toMap().value("label").toString(), "Concierge (5)");

    // Adding everyone covers the three groups, 6 + 3 + 5 = 14, and finishes the dialog by itself
    // with the number of people created.
    runTask(dialog.runAddAll());
    ASSERT_EQ(addResults, QList<int>{14});
    EXPECT_EQ(activeNames().size(), 14);
    EXPECT_EQ(MaintenanceSchedulePageState::staffAddedMessage(14), "14 staff members added.");

    // Again: nobody new.
    dialog.open();
    // Finding nobody to add still finishes the dialog, with 0.
    runTask(dialog.runAddAll());
    EXPECT_EQ(addResults.last(), 0);
    EXPECT_EQ(MaintenanceSchedulePageState::staffAddedMessage(0), "No new staff were added.");

    // A removed placeholder comes back active, and still counts as nobody new.
    const QString removed = rosterRows().value("Porter 2").value("id").toString();
    runTask(MaintenanceScheduleService(client()).removeRosterStaff(org, removed));
    // Removal marks the row inactive and does not delete it, so the active names drop to 13 while
    // the row remains.
    EXPECT_EQ(activeNames().size(), 13);
    dialog.open();
    runTask(dialog.runAddAll());
    EXPECT_EQ(addResults.last(), 0);
    EXPECT_EQ(activeNames().size(), 14);
    // Still 14 rows and the same id: the old row was switched on again, and no second one was
    // inserted. That is why the count reported is 0 although one more person is active.
    EXPECT_EQ(rosterRows().size(), 14);
    EXPECT_EQ(rosterRows().value("Porter 2").value("id").toString(), removed);
}

TEST_F(RosterDialogsE2eTest, AGroupAddsTheMissingNamesAndACaseInsensitiveMatchAddsNobody)
{
    // The ids are kept so that the test can tell an untouched row from one replaced under the same
    // name.
    const QStringList kept{roster("Porter 1", "Porter"), roster("Porter 2", "Porter"),
                           roster("Porter 3", "Porter")};
    AddStaffDialogState dialog;
    watch(dialog);
    dialog.open();
    runTask(dialog.runGroup("Porter"));
    EXPECT_EQ(dialog.error(), QString());
    EXPECT_EQ(activeNames(), numbered("Porter ", 1, 6));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(rosterRows().value("Porter " + QString::number(i + 1)).value("id").toString(), kept.at(i));
    // The group has six names and three were there already, so three are counted.
    EXPECT_EQ(dialog.added(), 3);

    // Differs from the stored "Porter 1" only in case. The add succeeds without an error but
    // creates no row and leaves the count at 3.
    dialog.setName("porter 1");
    dialog.setPosition("Porter");
    runTask(dialog.runCustom());
    EXPECT_EQ(dialog.error(), QString());
    EXPECT_EQ(rosterRows().size(), 6);
    EXPECT_EQ(dialog.added(), 3);
    EXPECT_EQ(dialog.name(), QString()); // emptied after the add
    EXPECT_TRUE(addResults.isEmpty());   // the dialog stays open
}

TEST_F(RosterDialogsE2eTest, CustomAddsAreCheckedCountedAndReportedByDone)
{
    AddStaffDialogState dialog;
    watch(dialog);
    dialog.open();
    EXPECT_EQ(dialog.position(), "Porter");
    dialog.setName("   ");
    // A name of spaces is refused before anything is stored.
    runTask(dialog.runCustom());
    EXPECT_EQ(dialog.error(), "Enter a staff name.");
    EXPECT_TRUE(rosterRows().isEmpty());

    dialog.setName("  Ana Ruiz ");
    runTask(dialog.runCustom());
    EXPECT_EQ(dialog.error(), QString());
    dialog.setPosition("Concierge");
    dialog.setName("Cora Lind");
    runTask(dialog.runCustom());
    // The position was not set for this person, so the one chosen by open() applies, and the name
    // is stored without its outer spaces.
    EXPECT_EQ(rosterRows().value("Ana Ruiz").value("position").toString(), "Porter");
    EXPECT_EQ(rosterRows().value("Cora Lind").value("position").toString(), "Concierge");
    // Custom adds leave the dialog open and raise a running count; done() closes it and reports
    // that count.
    dialog.done();
    EXPECT_EQ(addResults, QList<int>{2});
    EXPECT_EQ(MaintenanceSchedulePageState::staffAddedMessage(2), "2 staff members added.");
    EXPECT_EQ(MaintenanceSchedulePageState::staffAddedMessage(1), "1 staff member added.");
}

TEST_F(RosterDialogsE2eTest, AnAddIsBusyWhileItRunsAndAFailureStaysOnScreen)
{
    AddStaffDialogState dialog;
    watch(dialog);
    dialog.open();
    // Other tests add a "Slow Sam" too: the rule holds this organization as well.
    const QString held = ws.addFault(FaultRule{.method = "POST",
                                               .pathPrefix = "/rest/v1/maintenance_staff_roster",
                                               .match = "Slow Sam",
                                               .delayMs = 400,
                                               .alsoMatch = org});
    dialog.setName("Slow Sam");
    // A QCoro task starts at once and runs to its first suspension, so busy() is already true when
    // the call returns. The task is kept in a variable, to be awaited after the checks in between.
    QCoro::Task<void> running = dialog.runCustom();
    EXPECT_TRUE(dialog.busy());
    dialog.done(); // ignored while busy
    runTask(std::move(running));
    // Shows that the delayed rule really met this insert, once; without it the busy checks could
    // pass for another reason.
    EXPECT_EQ(ws.faultTaken(held), 1);
    EXPECT_FALSE(dialog.busy());
    EXPECT_TRUE(addResults.isEmpty());
    EXPECT_EQ(dialog.added(), 1);

    EXPECT_EQ(dialog.name(), QString());
    EXPECT_FALSE(dialog.hasUnsavedInput());

    // A failing add: the store's text, the dialog open, the typed name and position kept as
    // unsaved input for another try.
    faults.failRequests("POST", "/rest/v1/maintenance_staff_roster", {"Broken Bo", org});
    dialog.setPosition("Concierge");
    dialog.setName("Broken Bo");
    runTask(dialog.runCustom());
    EXPECT_EQ(dialog.error(), "Service unavailable");
    EXPECT_EQ(dialog.name(), "Broken Bo");
    EXPECT_EQ(dialog.position(), "Concierge");
    EXPECT_TRUE(dialog.hasUnsavedInput());
    // Still the 1 from "Slow Sam": a failed add does not change the count.
    EXPECT_EQ(dialog.added(), 1);
    EXPECT_FALSE(dialog.busy());
}

// ---- Manage Staff ----

TEST_F(RosterDialogsE2eTest, TheListIsSortedByPositionThenNameInCodeUnitOrder)
{
    const QList<QVariantMap> rows{
        {{"id", "1"}, {"name", "Porter 2"}, {"position", "Porter"}},
        {{"id", "2"}, {"name", "Tom"}, {"position", "Maintenance Technician"}},
        {{"id", "3"}, {"name", "Porter 10"}, {"position", "Porter"}},
        {{"id", "4"}, {"name", "zoe"}, {"position", "Concierge"}},
        {{"id", "5"}, {"name", "Ana"}, {"position", "Concierge"}},
        {{"id", "6"}, {"name", "ana"}, {"position", "Concierge"}},
    };
    // Positions come first: Concierge, Maintenance Technician, Porter. Within one position
    // capitals precede small letters, so "Ana" comes before "ana" and "zoe", and "Porter 10"
    // precedes "Porter 2" because '1' is less than '2'.
    QStringList order;
    for (const QVariantMap& row : ManageStaffDialogState::sorted(rows))
        order.append(row.value("name").toString());
    EXPECT_EQ(order, (QStringList{"Ana", "ana", "zoe", "Tom", "Porter 10", "Porter 2"}));
}

TEST_F(RosterDialogsE2eTest, EachLineSaysWhatIsNotSet)
{
    // The first case has blank values: a phone of spaces counts as not set, the initial comes from
    // the trimmed name in upper case, and a missing colour falls back to #6EC6E8. The last case
    // has unusable ones: a birthday that is no date, a colour that is not a hex value and an empty
    // name, which gives "?".
    const struct {
        QVariantMap row;
        QString line;
        QString color;
        QString initial;
    } cases[] = {
        {{{"name", " bea "}, {"position", "Porter"}, {"phone", "  "}, {"birthday", QVariant()}},
         "Porter  •  Cellphone not set  •  Birthday not set",
         "#6EC6E8",
         "B"},
        {{{"name", "Cal"},
          {"position", "Concierge"},
          {"phone", "555 0100"},
          {"birthday", "1988-05-07"},
          {"color_hex", "#F28E8E"}},
         "Concierge  •  555 0100  •  Birthday: May 7",
         "#F28E8E",
         "C"},
        {{{"name", ""}, {"position", "Porter"}, {"birthday", "not a date"}, {"color_hex", "red"}},
         "Porter  •  Cellphone not set  •  Birthday not set",
         "#6EC6E8",
         "?"},
    };
    for (const auto& c : cases) {
        ManageStaffDialogState dialog;
        dialog.open({c.row});
        const QVariantMap shown = dialog.rows().first().toMap();
        EXPECT_EQ(shown.value("line").toString(), c.line);
        EXPECT_EQ(shown.value("color").toString(), c.color);
        EXPECT_EQ(shown.value("initial").toString(), c.initial);
    }
}

TEST_F(RosterDialogsE2eTest, RemovingAsksFirstAndKeepsTheHistory)
{
    const QString ana = roster("Ana Ruiz", "Porter");
    // A shift that belongs to the person, there to prove that removal leaves the schedule alone.
    const QString shift = entry(ana, "2025-03-10", "08:00:00", "16:00:00");
    ManageStaffDialogState dialog;
    QStringList questions;
    QObject::connect(&dialog, &ManageStaffDialogState::removeQuestion,
                     [&](const QString&, const QString& text) { questions.append(text); });
    QObject::connect(&dialog, &ManageStaffDialogState::finished, [this](bool c) { manageResults.append(c); });
    dialog.open(runTask(MaintenanceScheduleService(client()).listRoster(org)));

    // Asking sends only the question with its text; the roster changes when runRemove() is called
    // after a yes.
    dialog.askRemove(ana);
    ASSERT_EQ(questions, QStringList{"Remove Ana Ruiz from the active scheduling roster? Existing historical "
                                     "schedule records will remain."});
    // CANCEL answers nothing: the roster is as it was.
    EXPECT_TRUE(rosterRows().value("Ana Ruiz").value("active").toBool());
    EXPECT_TRUE(manageResults.isEmpty());

    runTask(dialog.runRemove(ana));
    // A successful removal closes the dialog by itself, and true tells the page that the roster
    // has changed.
    EXPECT_EQ(manageResults, QList<bool>{true});
    const QJsonObject row = rosterRows().value("Ana Ruiz");
    EXPECT_FALSE(row.value("active").toBool());
    EXPECT_EQ(entries().size(), 1);
    EXPECT_EQ(entries().at(0).toObject().value("id").toString(), shift);

    // Done after nothing changed: false.
    dialog.open({});
    // Opening again drops the earlier change, so this done() reports false although the same
    // dialog object removed someone before.
    dialog.done();
    EXPECT_EQ(manageResults.last(), false);
}

TEST_F(RosterDialogsE2eTest, AFailedRemovalStaysOpenWithTheStoreText)
{
    const QString ana = roster("Ana Ruiz", "Porter");
    ManageStaffDialogState dialog;
    QObject::connect(&dialog, &ManageStaffDialogState::finished, [this](bool c) { manageResults.append(c); });
    dialog.open(runTask(MaintenanceScheduleService(client()).listRoster(org)));
    // Only this test's row: other tests change the roster on the same server meanwhile.
    faults.failRequests("PATCH", "/rest/v1/maintenance_staff_roster", ana);
    runTask(dialog.runRemove(ana));
    EXPECT_EQ(dialog.error(), "Service unavailable");
    EXPECT_FALSE(dialog.busy());
    // No result was sent, so the dialog is still open and shows the error.
    EXPECT_TRUE(manageResults.isEmpty());
}

// ---- The roster person editor ----

TEST_F(RosterDialogsE2eTest, TheEditorRefusesABlankNameAndSavesTheRest)
{
    const QString id = roster("Porter 1", "Porter", "#6ec6e8");
    // Gives the row a birthday and a phone straight on the server, so that clearing them below has
    // something to clear.
    ws.serviceUpdate(MaintenanceScheduleService::RosterTable, "id=eq." + id,
                     QJsonObject{{"birthday", "1985-02-03"}, {"phone", "555"}});
    EditRosterStaffDialogState editor;
    QObject::connect(&editor, &EditRosterStaffDialogState::saved, [this] { ++saves; });
    editor.open(listed(id));
    EXPECT_EQ(editor.title(), "Edit Porter");
    EXPECT_EQ(editor.birthdayText(), "Birthday: 2/3/1985");
    EXPECT_EQ(editor.avatarLabel(), "P");
    // A lower-case colour selects no swatch, though the avatar shows it.
    EXPECT_FALSE(editor.palette().contains(editor.colorHex()));
    EXPECT_EQ(editor.shownColor(), "#6ec6e8");

    editor.setName("   ");
    runTask(editor.runSave());
    EXPECT_EQ(editor.error(), "Enter the real employee name.");
    // A refused save sends no signal, so the editor stays open with its message.
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(rosterRows().value("Porter 1").value("phone").toString(), "555");

    editor.setName("  Dana Cruz ");
    // A phone of spaces is stored as null, the same as a cleared birthday, and not as an empty
    // string.
    editor.setPhone(" ");
    editor.clearBirthday();
    EXPECT_EQ(editor.birthdayText(), "Birthday not set");
    runTask(editor.runSave());
    EXPECT_EQ(saves, 1);
    const QJsonObject row = rosterRows().value("Dana Cruz");
    EXPECT_TRUE(row.value("birthday").isNull());
    EXPECT_TRUE(row.value("phone").isNull());
    // The colour was not touched in the editor, yet saving writes it in upper case.
    EXPECT_EQ(row.value("color_hex").toString(), "#6EC6E8");
    EXPECT_TRUE(editor.busy()); // held while the dialog closes
}

TEST_F(RosterDialogsE2eTest, TheBirthdayPickerOpensAt1990AndTakesOnly1900ToToday)
{
    const QString id = roster("Porter 1", "Porter");
    EditRosterStaffDialogState editor;
    editor.open(listed(id));
    EXPECT_FALSE(editor.hasBirthday());
    EXPECT_EQ(editor.pickerDate(), QDate(1990, 1, 1));
    // The fixture's today is 12 March 2025, which the upper limit below depends on.
    EXPECT_EQ(QDate(editor.todayYear(), editor.todayMonth(), editor.todayDay()), QDate(2025, 3, 12));
    // The cases run in order on one editor, and a refused date leaves the earlier one standing. 31
    // December 1899 is refused while nothing is set, so the birthday stays empty; 13 March 2025,
    // one day past today, leaves 1 January 1900. Both limits themselves are accepted.
    const struct {
        QDate picked;
        std::optional<QDate> kept;
    } cases[] = {
        {QDate(1899, 12, 31), std::nullopt},
        {QDate(1900, 1, 1), QDate(1900, 1, 1)},
        {QDate(2025, 3, 13), QDate(1900, 1, 1)},
        {QDate(2025, 3, 12), QDate(2025, 3, 12)},
    };
    for (const auto& c : cases) {
        editor.pickBirthday(c.picked.year(), c.picked.month(), c.picked.day());
        EXPECT_EQ(editor.birthday(), c.kept) << c.picked.toString(Qt::ISODate).toStdString();
    }
    // Once a birthday is set, the picker opens on it instead of on 1990.
    EXPECT_EQ(editor.pickerDate(), QDate(2025, 3, 12));
}

TEST_F(RosterDialogsE2eTest, APickedPictureIsStoredUnderItsExtension)
{
    QTemporaryDir folder;
    // The file object closes when the lambda returns, so the bytes are on disk before the editor
    // reads the path. The folder is deleted with its variable and so has to outlive the picks.
    const auto file = [&](const QString& name, const QByteArray& bytes) {
        const QString path = QDir(folder.path()).filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    };
    QImage red(QSize(8, 8), QImage::Format_RGB32);
    red.fill(Qt::red);
    const QByteArray png = pngBytes(red);
    // Each file holds the same PNG bytes, so the extension can come only from the name. It is put
    // in lower case, and a name with .gif or with no extension is stored as jpg.
    const struct {
        QString name;
        QString extension;
    } cases[] = {{"photo.PNG", "png"}, {"face.webp", "webp"}, {"face.gif", "jpg"}, {"face", "jpg"}};
    const QString id = roster("Porter 1", "Porter");
    for (const auto& c : cases) {
        // A new editor for each case, because a successful save leaves the old one busy.
        EditRosterStaffDialogState editor;
        editor.open(listed(id));
        env.env().setFilePicker(std::make_unique<FakeFilePicker>(file(c.name, png)));
        runTask(editor.runPickPicture());
        EXPECT_TRUE(editor.picturePicked());
        // A picked picture takes the place of the stored one: the address is empty and the preview
        // comes from the bytes in base64.
        EXPECT_EQ(editor.photoUrl(), QString());
        EXPECT_EQ(editor.photoBase64(), QString::fromLatin1(png.toBase64()));
        runTask(editor.runSave());
        EXPECT_EQ(editor.error(), QString());
        EXPECT_EQ(rosterRows().value("Porter 1").value("photo_path").toString(),
                  org + "/staff-avatars/" + id + "." + c.extension)
            << c.name.toStdString();
    }
}

TEST_F(RosterDialogsE2eTest, AnUnreadablePickKeepsTheOldPicture)
{
    const QString id = roster("Porter 1", "Porter");
    EditRosterStaffDialogState editor;
    editor.open(listed(id));
    QTemporaryDir folder;
    const QString empty = QDir(folder.path()).filePath("empty.png");
    // Opening for writing creates the file, and the temporary closes it again at once, which
    // leaves it with no bytes.
    QFile(empty).open(QIODevice::WriteOnly);
    // An empty file and a missing one are treated alike: the same message, and nothing counts as
    // picked.
    for (const QString& path : {empty, QDir(folder.path()).filePath("missing.png")}) {
        env.env().setFilePicker(std::make_unique<FakeFilePicker>(path));
        runTask(editor.runPickPicture());
        EXPECT_EQ(editor.error(), "The selected picture could not be read.");
        EXPECT_FALSE(editor.picturePicked());
    }
    // Cancelling changes nothing, the error included.
    env.env().setFilePicker(std::make_unique<FakeFilePicker>(std::nullopt));
    runTask(editor.runPickPicture());
    EXPECT_EQ(editor.error(), "The selected picture could not be read.");
    // The error from the failed pick does not block saving; the row is saved without a picture
    // path.
    runTask(editor.runSave());
    EXPECT_TRUE(rosterRows().value("Porter 1").value("photo_path").isNull());
}
