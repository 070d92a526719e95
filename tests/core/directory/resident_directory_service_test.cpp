/*
 * Checks how the resident list is stored: what odd content reads as, which rows a write touches,
 * and how overlapping writes take turns. The list may lie under its key as one JSON text or as one
 * row for each resident, and loading or saving moves the text into rows. Writes go through a
 * common lock, read the current list, apply their change and store the rows that differ. Most row
 * tests seed the store, start a write log, perform one write, and then compare the log and the
 * stored bytes with what was there before.
 */
#include "core/directory/resident_directory_service.h"

#include "core/app_error.h"
#include "core/directory/directory_state.h"
#include "core/directory/directory_sync_service.h"
#include "core/directory/resident_spreadsheet_import.h"
#include "core/directory/resident_test_support.h"
#include "core/saas/saas_runtime.h"
#include "core/store/serial_write_lock.h"
#include "platform/prefs/preferences_store.h"
#include "support/coro.h"
#include "support/prefs_write_log.h"
#include "support/stored_list_text.h"
#include "support/test_env.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Serves both forms of the list: setString puts one text here, while changeRows and rows work on
// the separate residents.
const QString ResidentsKey = QStringLiteral("vantorel.resident_directory.v1.local");

// Takes a turn of the lock, as another write between its read and its write holds it.
QCoro::Task<SerialWriteLock::Turn> holdTurn(SerialWriteLock& lock)
{
    // The turn is handed to the caller, and the lock stays taken until the caller lets go of it.
    co_return co_await lock.acquire();
}

struct ResidentDirectoryTest : ::testing::Test {
    TestEnv env;
    ResidentDirectoryService directory;

    PreferencesStore& prefs() { return env.env().prefs(); }
    QStringList names()
    {
        // Reads without waiting for the write lock, so it can show the list while a write is still
        // pending.
        QStringList out;
        for (const Resident& r : runTask(directory.loadSaved()))
            out.append(r.name);
        return out;
    }
};

} // namespace

// Text that is no JSON array gives an empty list, a lone object included. In an array the entries
// that are not objects are skipped and the others keep their order: of six entries, Ana and Cy
// remain.
TEST_F(ResidentDirectoryTest, StoredTextThatIsNoListOfObjectsReadsAsWhatItHolds)
{
    const struct {
        const char* stored;
        QStringList names;
    } cases[] = {
        {"", {}},
        {"not json", {}},
        {R"({"id":"r1","name":"Ana"})", {}},
        {R"([{"name":"Ana"},"Bob",7,null,[],{"name":"Cy"}])", {"Ana", "Cy"}},
        {"[]", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        prefs().setString(ResidentsKey, QString::fromUtf8(c.stored));
        EXPECT_EQ(names(), c.names);
    }
}

TEST_F(ResidentDirectoryTest, SaveReplacesTheWholeDirectoryUnderTheLocalKey)
{
    runTask(directory.save({resident("a", "101", "Ana"), resident("b", "12", "Bob")}));
    EXPECT_EQ(names(), (QStringList{"Ana", "Bob"}));
    // An empty list is a valid directory and clears the earlier one; it is not taken as nothing to
    // save.
    runTask(directory.save({}));
    EXPECT_TRUE(storedListText(ResidentsKey).isEmpty());
    EXPECT_TRUE(runTask(directory.loadSaved()).isEmpty());
}

TEST_F(ResidentDirectoryTest, UpdateKeepsThePositionAndRefusesAnUnknownResident)
{
    runTask(
        directory.save({resident("a", "101", "Ana"), resident("b", "12", "Bob"), resident("c", "3", "Cy")}));
    runTask(directory.updateResident(resident("b", "12", "Bob Stone")));
    EXPECT_EQ(names(), (QStringList{"Ana", "Bob Stone", "Cy"}));

    // Kept to show that the refused update left the stored list exactly as it was.
    const QString before = storedListText(ResidentsKey);
    try {
        runTask(directory.updateResident(resident("zz", "12", "Nobody")));
        FAIL() << "an unknown resident was accepted";
    } catch (const AppError& error) {
        // The text is compared whole, its "Exception: " beginning included, so rewording the error
        // breaks this test.
        EXPECT_EQ(error.text(), QStringLiteral("Exception: Resident record was not found."));
    }
    EXPECT_EQ(storedListText(ResidentsKey), before);
}

// Saving one resident writes that resident's row alone: the other rows stay as they were stored,
// fields this version does not know included (a newer version wrote them), whichever way the
// resident is saved.
TEST(ResidentDirectoryRows, SavingOneResidentWritesItsRowAlone)
{
    // Both ways of saving one resident are held to the same result.
    const struct {
        const char* name;
        std::function<QCoro::Task<void>(Resident)> save;
    } cases[] = {
        {"update", [](Resident r) { return ResidentDirectoryService().updateResident(std::move(r)); }},
        {"save for the cloud", [](Resident r) { return DirectorySyncService().saveResident(std::move(r)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new environment for each case, so that the second does not start from the first one's
        // rows.
        TestEnv home;
        PreferencesStore& stored = home.env().prefs();
        // "wing" plays the field that this version does not know. Both texts go into one arg call,
        // which fills the two places in a single pass.
        const auto row = [](qint64 position, const char* id, const char* name) {
            return StoredRow{position, QString::fromLatin1(id),
                             QStringLiteral(R"({"wing":"B","id":"%1","name":"%2","apartmentNumber":"7"})")
                                 .arg(QLatin1String(id), QLatin1String(name))
                                 .toUtf8()};
        };
        StoredRowChange rows;
        // The rows are put in directly, without the service, so the unknown field is stored for
        // certain. Position decides the order in which they are read.
        rows.put = {row(0, "a", "Ana"), row(10, "b", "Bob"), row(20, "c", "Cy")};
        ASSERT_TRUE(stored.changeRows(ResidentsKey, rows));
        ASSERT_EQ(runTask(ResidentDirectoryService().loadSaved()).size(), 3);

        // Started after the seeding and the first load, so that the log holds the writes of the
        // tested save alone.
        PrefsWriteLog log(stored.filePath());
        log.logRows();
        runTask(c.save(resident("b", "7", "Bob Stone")));

        EXPECT_EQ(log.entries(), QStringList{"row b"});
        const std::optional<QList<StoredRow>> after = stored.rows(ResidentsKey);
        // Stops the test here if a row is missing, since the lines below index into the list.
        ASSERT_TRUE(after && after->size() == 3);
        // Compared as bytes: reading a row and writing it again from the known fields would lose
        // "wing" and fail here.
        EXPECT_EQ((*after)[0].json, rows.put[0].json);
        EXPECT_EQ((*after)[2].json, rows.put[2].json);
        QStringList names;
        for (const Resident& r : runTask(ResidentDirectoryService().loadSaved()))
            names.append(r.name);
        EXPECT_EQ(names, (QStringList{"Ana", "Bob Stone", "Cy"}));
    }
}

// A directory moved into rows from the text an older or newer version wrote, then written whole
// (an add or an import through the cloud's save, a change of the list, the pull's replacement)
// or one resident saved: only the rows of residents that changed are written, the others keep
// their stored text byte for byte, and a changed resident keeps the fields this version does not
// know.
TEST(ResidentDirectoryRows, AWholeListWriteKeepsEveryUntouchedRowAndTheFieldsItDoesNotKnow)
{
    // The nested "floor" holds a closing brace inside a text. Cutting the list into rows by
    // counting braces, without regard to quotes, would end the object too early.
    const auto object = [](const char* id, const char* name) {
        return QStringLiteral(
                   R"({"wing":"B","id":"%1","name":"%2","apartmentNumber":"7","floor":{"n":[1,"}"]}})")
            .arg(QLatin1String(id), QLatin1String(name));
    };
    // Against the seeded list Bob has a new name and Di is new, while Ana and Cy are the same.
    // These residents are built without "wing" or "floor", so in the pull's case those fields can
    // come only from the stored rows.
    const QList<Resident> changed{resident("a", "7", "Ana"), resident("b", "7", "Bob Stone"),
                                  resident("c", "7", "Cy"), resident("d", "7", "Di")};
    // Works on the list it is handed, where index 1 is Bob, and so relies on the seeded order.
    const auto withChanges = [&changed](QList<Resident> stored) {
        stored[1].name = changed[1].name;
        stored.append(changed[3]);
        return stored;
    };
    // Three of the writes change Bob and add Di, so two rows are expected. The last one saves Bob
    // alone, which is why the checks further down accept three or more rows.
    const struct {
        const char* name;
        std::function<void()> write;
        QStringList written;
    } cases[] = {
        {"an add or an import through the cloud's save",
         [&] { runTask(DirectorySyncService().saveForCloud(withChanges)); },
         {"row b", "row d"}},
        {"a change of the list",
         [&] { runTask(ResidentDirectoryService().modify(withChanges)); },
         {"row b", "row d"}},
        {"the pull's replacement",
         [&] { runTask(DirectorySyncService().replaceLocalResidents(QString(), changed)); },
         {"row b", "row d"}},
        {"one resident saved",
         [&] { runTask(ResidentDirectoryService().updateResident(changed[1])); },
         {"row b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestEnv home;
        PreferencesStore& stored = home.env().prefs();
        // Stored as one text, the form in which a directory exists before it is split into rows.
        stored.setString(ResidentsKey, QLatin1Char('[') + object("a", "Ana") + QLatin1Char(',') +
                                           object("b", "Bob") + QLatin1Char(',') + object("c", "Cy") +
                                           QLatin1Char(']'));
        ASSERT_EQ(runTask(ResidentDirectoryService().loadSaved()).size(), 3); // moved into rows

        // The load above has already moved the text into rows; a log started earlier would hold
        // those writes too.
        PrefsWriteLog log(stored.filePath());
        log.logRows();
        c.write();

        QStringList written = log.entries();
        // Sorted because the order in which a write stores its rows is not what is tested.
        written.sort();
        EXPECT_EQ(written, c.written);
        const std::optional<QList<StoredRow>> after = stored.rows(ResidentsKey);
        ASSERT_TRUE(after && after->size() >= 3);
        EXPECT_EQ(QString::fromUtf8((*after)[0].json), object("a", "Ana"));
        EXPECT_EQ(QString::fromUtf8((*after)[2].json), object("c", "Cy"));
        // Bob's row was written anew, so it is checked by its values and not byte for byte.
        const QJsonObject b = QJsonDocument::fromJson((*after)[1].json).object();
        EXPECT_EQ(b.value(u"name"_qs).toString(), u"Bob Stone"_qs);
        EXPECT_EQ(b.value(u"wing"_qs).toString(), u"B"_qs);
        EXPECT_EQ(QJsonDocument(b.value(u"floor"_qs).toObject()).toJson(QJsonDocument::Compact),
                  QByteArray(R"({"n":[1,"}"]})"));
        QStringList names;
        for (const Resident& r : runTask(ResidentDirectoryService().loadSaved()))
            names.append(r.name);
        // Di is fourth in three of the cases and absent in the last, so the first three names are
        // compared.
        EXPECT_EQ(names.first(3), (QStringList{"Ana", "Bob Stone", "Cy"}));
    }
}

// A workbook imported into a directory kept as rows: the directory reads as the merge of the
// sheet into it, the new residents last; only the rows of residents the import changes or adds
// are written, a changed one keeping the fields this version does not know; the list a page
// held meanwhile stays as it was read.
TEST(ResidentDirectoryRows, AnImportWritesTheRowsOfTheResidentsItChangesOrAddsAlone)
{
    TestEnv home;
    PreferencesStore& stored = home.env().prefs();
    stored.setString(ResidentsKey,
                     QStringLiteral(R"([{"id":"a","name":"Ana","apartmentNumber":"7","wing":"B"},)"
                                    R"({"id":"b","name":"Bob","apartmentNumber":"7","wing":"B"},)"
                                    R"({"id":"c","name":"Cy","apartmentNumber":"8","wing":"C"}])"));
    // Stands for the list a page keeps on screen, and is compared again after the import.
    const QList<Resident> held = runTask(ResidentDirectoryService().loadSaved());
    ASSERT_EQ(held.size(), 3);

    // Matches the stored Bob although the apartment has blanks around it and the name is in
    // capitals. The stored id "b" stays and the sheet's "x1" is not used; the phone is what the
    // import brings in.
    Resident bob = resident("x1", " 7 ", "BOB");
    bob.phone = QStringLiteral("555-0100");
    // Ana is unchanged and causes no write. The two entries for Di in apartment 8 are taken as one
    // resident under the first id, so "x2" is added and "x3" is not.
    const QList<Resident> sheet{resident("a", "7", "Ana"), bob, resident("x2", "8", "Di"),
                                resident("x3", "8", "Di")};
    PrefsWriteLog log(stored.filePath());
    log.logRows();
    const QList<Resident> imported = runTask(DirectorySyncService().importResidents(sheet));

    QStringList written = log.entries();
    written.sort();
    EXPECT_EQ(written, (QStringList{"row b", "row x2"}));
    const QList<Resident> read = runTask(ResidentDirectoryService().loadSaved());
    // The expected list is worked out by the merge function itself from the earlier list and the
    // sheet, so the stored result cannot drift from that rule.
    EXPECT_EQ(read, ResidentSpreadsheetImport::mergeInto(held, sheet));
    // The import returns the list that a load gives afterwards, so a caller need not read it
    // again.
    EXPECT_EQ(imported, read);
    QStringList ids;
    for (const Resident& r : read)
        ids.append(r.id);
    EXPECT_EQ(ids, (QStringList{"a", "b", "c", "x2"}));
    EXPECT_EQ(read[1].phone, u"555-0100"_qs);
    QStringList heldNames;
    for (const Resident& r : held)
        heldNames.append(r.name);
    // The import works on its own list: the held one has neither gained Di nor taken over another
    // name.
    EXPECT_EQ(heldNames, (QStringList{"Ana", "Bob", "Cy"}));
    const std::optional<QList<StoredRow>> rows = stored.rows(ResidentsKey);
    ASSERT_TRUE(rows && rows->size() == 4);
    // Bob's row was rewritten with the phone, yet its unknown field is still there.
    EXPECT_EQ(QJsonDocument::fromJson((*rows)[1].json).object().value(u"wing"_qs).toString(), u"B"_qs);
}

// A directory still kept as one text moves into rows at the save of one resident, none lost,
// and an unknown resident is refused without a write.
TEST_F(ResidentDirectoryTest, SavingOneResidentMovesTheOlderTextIntoRows)
{
    prefs().setString(ResidentsKey, ResidentDirectoryService::encode({resident("a", "101", "Ana"),
                                                                      resident("b", "12", "Bob"),
                                                                      resident("c", "3", "Cy")}));
    runTask(DirectorySyncService().saveResident(resident("c", "3", "Cy Hale")));
    // The single text is gone once the rows exist, and contains looks for that text alone; the
    // names below are read from the rows.
    EXPECT_FALSE(prefs().contains(ResidentsKey));
    EXPECT_EQ(names(), (QStringList{"Ana", "Bob", "Cy Hale"}));

    // A new log after the successful save, so that an empty one proves the refusal came before any
    // write.
    PrefsWriteLog log(prefs().filePath());
    log.logRows();
    EXPECT_THROW(runTask(DirectorySyncService().saveResident(resident("zz", "3", "Nobody"))), AppError);
    EXPECT_TRUE(log.entries().isEmpty());
}

TEST_F(ResidentDirectoryTest, AStoreThatCannotWriteFailsTheSave)
{
    // From here on the store refuses writes, and the save must report that instead of seeming to
    // succeed.
    env.installUnwritable();
    EXPECT_THROW(runTask(directory.save({resident("a", "101", "Ana")})), AppError);
    // The lock is free again after the failure.
    EXPECT_FALSE(residentWritesLock().busy());
}

TEST_F(ResidentDirectoryTest, ModifyAppliesTheChangeToTheStoredList)
{
    runTask(directory.save({resident("a", "101", "Ana")}));
    // The function gets the stored list and returns the one to save, so Ana is there without being
    // named in the change.
    runTask(directory.modify([](QList<Resident> list) {
        list.append(resident("b", "12", "Bob"));
        return list;
    }));
    EXPECT_EQ(names(), (QStringList{"Ana", "Bob"}));
}

TEST_F(ResidentDirectoryTest, TheStoredListIsValidJsonWhateverTheTextsHold)
{
    // Quotes, a backslash and characters below 0x20 have to be escaped in JSON; 0x7F and the
    // letters beyond ASCII need not be. The emoji takes two UTF-16 units, which must stay
    // together. The last text is empty.
    const QString awkward[] = {
        QStringLiteral("He said \"hi\""),     QStringLiteral("C:\\photos\\a.png"),
        QStringLiteral("line\nbreak\ttab\r"), QString(QChar(0x01)) + QChar(0x1F) + QChar(0x7F),
        QStringLiteral("Zoë Ødegård 😀 日本"), QString(),
    };
    QList<Resident> residents;
    for (const QString& text : awkward) {
        // The same text is used for the id, the apartment and the name, so the escaping is tried
        // in several fields at once.
        Resident r = resident(text, text, text);
        r.notes = text;
        r.status = text;
        residents.append(r);
    }
    // QJsonObject sorts its keys, which would put "apartmentNumber" before "id". The check that
    // the text begins with "id" therefore rules out plain output from such an object.
    const QString stored = ResidentDirectoryService::encode(residents);
    QJsonParseError error;
    // Parsed by Qt first and by decode later, so an error shared by encode and decode cannot hide
    // behind a clean round trip.
    const QJsonDocument doc = QJsonDocument::fromJson(stored.toUtf8(), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    ASSERT_EQ(doc.array().size(), residents.size());
    // Each entry must equal the resident's own toJson, so the written text and that object form
    // cannot come to differ.
    for (qsizetype i = 0; i < residents.size(); ++i)
        EXPECT_EQ(doc.array().at(i).toObject(), residents.at(i).toJson()) << i;
    EXPECT_EQ(ResidentDirectoryService::decode(stored), residents);
    // Keys in the record's field order.
    EXPECT_TRUE(stored.startsWith(QStringLiteral(R"([{"id":)")));
    EXPECT_EQ(ResidentDirectoryService::encode({}), QStringLiteral("[]"));
}

// Another write holds its turn between its read and its write: a save or an update started
// meanwhile waits, and lands on what that write stored instead of overwriting it.
TEST_F(ResidentDirectoryTest, WritesStartedDuringAnotherWriteLandAfterIt)
{
    const QList<Resident> before{resident("a", "101", "Ana"), resident("b", "12", "Bob")};
    const QList<Resident> other{resident("a", "101", "Ana"), resident("b", "12", "Bob"),
                                resident("d", "4", "Dee")};
    runTask(directory.save(before));

    // An optional, so that the turn can be given back at a chosen point before the end of the
    // test.
    std::optional<SerialWriteLock::Turn> held;
    held.emplace(runTask(holdTurn(residentWritesLock())));
    // The three writes are started while the lock is held and queue up in this order. Each has to
    // read the list after its turn comes; a list read now would lack Dee.
    auto update = directory.updateResident(resident("b", "12", "Bob Stone"));
    auto save = directory.save({resident("z", "9", "Zed")});
    auto modify = directory.modify([](QList<Resident> list) {
        list.append(resident("e", "5", "Eve"));
        return list;
    });
    EXPECT_EQ(names(), (QStringList{"Ana", "Bob"})) << "a write did not wait for its turn";

    prefs().setString(ResidentsKey, ResidentDirectoryService::encode(other)); // the holder's write
    // Ends the held turn and lets the first waiting write go ahead.
    held.reset();
    runTask(std::move(update));
    // Bob's new name and Dee stand side by side, so the update was applied to the holder's list
    // and not to the one from before.
    EXPECT_EQ(names(), (QStringList{"Ana", "Bob Stone", "Dee"}));
    runTask(std::move(save));
    runTask(std::move(modify));
    // The save replaces the whole list with Zed, and the modify that follows reads that list and
    // appends Eve. In the opposite order Eve would be gone.
    EXPECT_EQ(names(), (QStringList{"Zed", "Eve"}));
}
