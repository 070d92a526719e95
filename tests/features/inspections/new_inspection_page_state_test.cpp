/*
 * Drives the new inspection page and its checklist in local mode with a clock the tests set, and
 * checks both what the page reports and what lands in the database. Each page test starts from one
 * opened page, sets statuses, texts and photos by checklist key, saves, and may read the record
 * back through the database service. Signal recorders count only what is emitted after they are
 * made, so each is created before the step it watches. The run methods are carried to their end by
 * runTask; requestSave and save return while the work is still going, so those tests wait for a
 * condition.
 */
#include "core/saas/saas_test_support.h"

#include "core/inspections/inspection_database_service.h"
#include "features/auth/signal_recorder.h"
#include "features/inspections/inspection_checklist.h"
#include "features/inspections/new_inspection_page_state.h"
#include "support/event_wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>

namespace {

// Local mode, the clock pinned, and one page open for apartment 4B.
struct NewInspectionTest : SaasFixture {
    // Owned by the fixture. A test may put another page in its place, or reset it to close the
    // page in the middle of a save.
    std::unique_ptr<NewInspectionPageState> page;

    void SetUp() override
    {
        SaasFixture::SetUp();
        // Must be set before the page opens, because the record id is taken from the clock at that
        // point. The odd 123 milliseconds make the id show that the fraction of the second is
        // kept.
        env.clock().set(QDateTime(QDate(2026, 1, 10), QTime(14, 30, 5, 123), Qt::UTC));
        page = openPage(QStringLiteral("4B"), QStringLiteral("Ann Lee"));
    }

    // The setters run before componentComplete because the record id built for the page contains
    // the apartment number. An empty resident stands for a vacant apartment.
    static std::unique_ptr<NewInspectionPageState> openPage(const QString& apartment, const QString& resident)
    {
        auto state = std::make_unique<NewInspectionPageState>();
        state->setApartmentNumber(apartment);
        state->setResidentName(resident);
        state->setInspectionType(QStringLiteral("Move Out Inspection"));
        state->classBegin();
        state->componentComplete();
        return state;
    }

    // Answers the fixture's own page, not a second one a test has opened, and overwrites any
    // status set before. Going through the checklist's sections leaves no item without an answer.
    void answerAll(const QString& status)
    {
        for (const ChecklistSection& section : InspectionChecklist::sections())
            for (const QString& item : section.items)
                page->setStatus(InspectionChecklist::keyFor(section.name, item), status);
    }

    // A small picture as the camera would leave it.
    QString pictureFile(const QString& name)
    {
        const QString path = QDir(env.dir()).filePath(name);
        // The file is closed when this object goes out of scope at the return, so the text is
        // written out before a caller copies the path.
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not really a jpeg");
        return path;
    }

    // Expects exactly one record in the database, so a page that wrote two records for one
    // inspection fails here. ASSERT macros cannot be used in a function that returns a value,
    // hence the EXPECT followed by an explicit way out for the empty list.
    InspectionRecord savedRecord()
    {
        const QList<InspectionRecord> records = runTask(InspectionDatabaseService::shared().allInspections());
        EXPECT_EQ(records.size(), 1);
        if (records.isEmpty())
            return {};
        // The list's entry carries no checklist: the record is read whole.
        return runTask(InspectionDatabaseService::shared().inspection(records.first().id))
            .value_or(InspectionRecord{});
    }
};

TEST(InspectionChecklist, HasTheSixtyOneItemsOfTheFiveSectionsInOrder)
{
    const QList<ChecklistSection>& sections = InspectionChecklist::sections();
    // This one stops the test, since the loop below indexes the sections up to 4.
    ASSERT_EQ(sections.size(), 5);
    // The first and last item pin the ends of each section and the count pins its length: 11 + 9 +
    // 6 + 14 + 21 = 61.
    const struct {
        const char* name;
        qsizetype count;
        const char* first;
        const char* last;
    } expected[] = {
        {"KITCHEN", 11, "Stove", "Walls / Ceiling"},
        {"BATHROOM", 9, "Toilet", "Medicine Cabinet"},
        {"LIVING ROOM", 6, "Walls", "Electrical"},
        {"BEDROOM", 14, "Walls", "Air Conditioning"},
        {"GENERAL / APARTMENT", 21, "Entrance Door", "Fire Safety Equipment"},
    };
    // A set drops duplicates, so it reaches 61 entries only if no two items share a key.
    QSet<QString> keys;
    for (int i = 0; i < 5; ++i) {
        const ChecklistSection& section = sections[i];
        EXPECT_EQ(section.name, QString::fromLatin1(expected[i].name));
        EXPECT_EQ(section.items.size(), expected[i].count) << expected[i].name;
        EXPECT_EQ(section.items.first(), QString::fromLatin1(expected[i].first));
        EXPECT_EQ(section.items.last(), QString::fromLatin1(expected[i].last));
        for (const QString& item : section.items)
            keys.insert(InspectionChecklist::keyFor(section.name, item));
    }
    EXPECT_EQ(InspectionChecklist::itemCount(), 61);
    // "Sink" is in two sections: the key keeps them apart.
    EXPECT_EQ(keys.size(), 61);
    EXPECT_TRUE(keys.contains(QStringLiteral("BATHROOM::Sink")));
    EXPECT_TRUE(keys.contains(QStringLiteral("KITCHEN::Sink")));
    // Two samples from inside a section, where the checks of first and last item do not reach:
    // index 11 is the twelfth of the 14 bedroom items, index 19 the last but one of the 21 general
    // items.
    EXPECT_EQ(sections[3].items[11], QStringLiteral("Carbon Monoxide Detector"));
    EXPECT_EQ(sections[4].items[19], QStringLiteral("Pest Activity"));
}

TEST_F(NewInspectionTest, RecordIdentifierIsTheOpeningMicrosecondsAndTheApartment)
{
    // 14:30:05.123 UTC on January 10, 2026 is 1768055405123 milliseconds after the epoch. Three
    // more digits make it microseconds, then come an underscore and the apartment number.
    EXPECT_EQ(page->recordId(), QStringLiteral("1768055405123000_4B"));
    // A second completion (or a save) keeps it: every save of the page writes one record.
    env.clock().advanceMs(5000);
    // The clock is five seconds further by now, so an id built afresh would begin with
    // 1768055410123 and the comparison below would fail.
    page->componentComplete();
    EXPECT_EQ(page->recordId(), QStringLiteral("1768055405123000_4B"));
}

// A second page for the same apartment in the same millisecond got the same id, and its saves
// overwrote the first page's record.
TEST_F(NewInspectionTest, ASecondPageOpenedInTheSameMillisecondGetsItsOwnRecord)
{
    // The fixture's page already took the id ending in 000 at this pinned time, and the clock has
    // not moved since.
    const std::unique_ptr<NewInspectionPageState> second =
        openPage(QStringLiteral("4B"), QStringLiteral("Ann Lee"));
    // The millisecond clock leaves the last three digits at zero, which gives room to count up:
    // 000 is taken, so this page gets 001.
    EXPECT_EQ(second->recordId(), QStringLiteral("1768055405123001_4B"));
}

TEST_F(NewInspectionTest, HeaderShowsVacantForAnEmptyResidentAndTheLocalDate)
{
    EXPECT_EQ(page->title(), QStringLiteral("New Inspection • Apartment 4B"));
    EXPECT_EQ(page->residentLabel(), QStringLiteral("Ann Lee"));
    auto vacant = openPage(QStringLiteral("7"), QString());
    EXPECT_EQ(vacant->residentLabel(), QStringLiteral("Vacant"));
    // The expected day is worked out in the machine's own time zone, so the test holds wherever it
    // runs: 14:30 UTC is still January 10 in New York but already January 11 in Auckland. The
    // English locale is fixed for the same reason.
    const QDate today = env.clock().now().toLocalTime().date();
    EXPECT_EQ(page->dateLabel(), QLocale(QLocale::English).toString(today, QStringLiteral("ddd, MMM d")));
}

// The prompt counts unanswered items; its verb is "need" whatever the number.
TEST_F(NewInspectionTest, SavingAsksWhileItemsLackAStatus)
{
    SignalRecorder asked(page.get(), &NewInspectionPageState::confirmationNeeded);
    SignalRecorder finished(page.get(), &NewInspectionPageState::finished);
    // Nothing is answered yet, so this only raises the question with the count of all 61 items; no
    // save starts.
    page->requestSave();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.at(0)[0].toString(),
              QStringLiteral("61 checklist items still need a status. You can save anyway."));

    answerAll(InspectionChecklist::Satisfactory);
    // Made after the first question, so it stays empty unless the second requestSave asks again.
    SignalRecorder none(page.get(), &NewInspectionPageState::confirmationNeeded);
    // A second page with every item but one answered. Not applicable counts as an answer here,
    // otherwise the prompt would name more than one item.
    auto one = openPage(QStringLiteral("4B"), QString());
    for (const ChecklistSection& section : InspectionChecklist::sections())
        for (const QString& item : section.items)
            if (item != QStringLiteral("Fire Safety Equipment"))
                one->setStatus(InspectionChecklist::keyFor(section.name, item),
                               InspectionChecklist::NotApplicable);
    EXPECT_EQ(one->unansweredPrompt(),
              QStringLiteral("1 checklist item still need a status. You can save anyway."));

    // Every item answered: no question, the save runs at once.
    page->requestSave();
    EXPECT_TRUE(none.isEmpty());
    // The save ends later, through the event loop, so its signal has to be waited for.
    ASSERT_TRUE(waitUntil([&] { return finished.size() == 1; }));
    EXPECT_TRUE(finished.at(0)[0].toBool());
    // The recorder from the start of the test still holds just the first question, and finished
    // fired once, for the second request.
    EXPECT_EQ(asked.size(), 1) << "the dialog's answer alone must not save";
}

TEST_F(NewInspectionTest, SectionSummaryCountsDefectsThenCompletionThenRemaining)
{
    // Takes a plain literal so the checks below read as section and expected text.
    const auto summary = [&](const char* section) {
        return page->sectionSummary(QString::fromLatin1(section));
    };
    // An untouched section reports all its items, here six, as remaining.
    EXPECT_EQ(summary("LIVING ROOM"), QStringLiteral("6 remaining"));
    page->setStatus(QStringLiteral("KITCHEN::Sink"), InspectionChecklist::Defect);
    EXPECT_EQ(summary("KITCHEN"), QStringLiteral("1 defect")) << "one defect wins over unanswered items";
    page->setStatus(QStringLiteral("KITCHEN::Stove"), InspectionChecklist::Defect);
    page->setStatus(QStringLiteral("KITCHEN::Dryer"), InspectionChecklist::Defect);
    EXPECT_EQ(summary("KITCHEN"), QStringLiteral("3 defects"));
    // Bathroom's Sink is another item than the kitchen's.
    EXPECT_EQ(summary("BATHROOM"), QStringLiteral("9 remaining"));

    // Four of the six living room items, so that two are left over for the next check.
    const QStringList living{QStringLiteral("Walls"), QStringLiteral("Ceiling"), QStringLiteral("Flooring"),
                             QStringLiteral("Windows")};
    for (const QString& item : living)
        page->setStatus(QStringLiteral("LIVING ROOM::") + item, InspectionChecklist::Satisfactory);
    EXPECT_EQ(summary("LIVING ROOM"), QStringLiteral("2 remaining"));
    // Doors gets Not Applicable on purpose: the section must still read as completed, so that
    // status counts as answered.
    page->setStatus(QStringLiteral("LIVING ROOM::Doors"), InspectionChecklist::NotApplicable);
    page->setStatus(QStringLiteral("LIVING ROOM::Electrical"), InspectionChecklist::Satisfactory);
    EXPECT_EQ(summary("LIVING ROOM"), QStringLiteral("Completed"));

    // The page's totals run over all sections: four living room items plus Electrical are
    // satisfactory, Sink, Stove and Dryer in the kitchen are defects, and Doors is the one not
    // applicable.
    EXPECT_EQ(page->satisfactoryCount(), 5);
    EXPECT_EQ(page->defectCount(), 3);
    EXPECT_EQ(page->naCount(), 1);
    // A defect changed to Satisfactory leaves the section's defect count.
    page->setStatus(QStringLiteral("KITCHEN::Sink"), InspectionChecklist::Satisfactory);
    EXPECT_EQ(summary("KITCHEN"), QStringLiteral("2 defects"));
}

TEST_F(NewInspectionTest, StatusesOutsideTheChecklistAreIgnored)
{
    // Two different refusals: first an unknown item with a valid status, then a known item with an
    // unknown status. Neither may leave an entry behind.
    page->setStatus(QStringLiteral("KITCHEN::Jacuzzi"), InspectionChecklist::Defect);
    page->setStatus(QStringLiteral("KITCHEN::Stove"), QStringLiteral("Excellent"));
    EXPECT_TRUE(page->statuses().isEmpty());
    // Texts of an item without a status have no field to go to.
    page->setDescription(QStringLiteral("KITCHEN::Stove"), QStringLiteral("lost"));
    EXPECT_EQ(page->description(QStringLiteral("KITCHEN::Stove")), QString());
}

// The payload lists all 61 items also after SAVE ANYWAY: null status and empty texts for the
// unanswered, which keep their photos; a defect's texts stay after its status changed.
TEST_F(NewInspectionTest, SaveWritesEveryItemWithNullsForTheUnanswered)
{
    // The answers below cover the cases a saved item can be in: a defect with texts, a defect
    // later changed to satisfactory, one not applicable, and one with a photo but no status. The
    // rest stay untouched.
    page->setStatus(QStringLiteral("BATHROOM::Sink"), InspectionChecklist::Defect);
    page->setDescription(QStringLiteral("BATHROOM::Sink"), QStringLiteral("Cracked basin"));
    page->setActionRequired(QStringLiteral("BATHROOM::Sink"), QStringLiteral("Replace"));
    page->setStatus(QStringLiteral("KITCHEN::Stove"), InspectionChecklist::Defect);
    page->setDescription(QStringLiteral("KITCHEN::Stove"), QStringLiteral("Burner loose"));
    page->setStatus(QStringLiteral("KITCHEN::Stove"), InspectionChecklist::Satisfactory);
    page->setStatus(QStringLiteral("KITCHEN::Sink"), InspectionChecklist::NotApplicable);
    runTask(page->runAttachPhoto(QStringLiteral("BEDROOM::Closets"), QStringLiteral("Closets"),
                                 pictureFile(QStringLiteral("closet.jpg"))));
    // The blanks around the name are stripped in the saved record, and the accented letter must
    // survive the trip through the database.
    page->setInspector(QStringLiteral("  Rosa Díaz "));

    SignalRecorder finished(page.get(), &NewInspectionPageState::finished);
    SignalRecorder notices(page.get(), &NewInspectionPageState::notice);
    runTask(page->runSave());
    ASSERT_EQ(finished.size(), 1);
    EXPECT_TRUE(finished.at(0)[0].toBool());
    // The last notice is the one that tells the outcome, so earlier ones would not disturb this
    // check.
    EXPECT_EQ(notices.at(notices.size() - 1)[0].toString(),
              QStringLiteral("Inspection saved permanently for Apartment 4B."));

    const InspectionRecord record = savedRecord();
    EXPECT_EQ(record.id, page->recordId());
    EXPECT_EQ(record.apartmentNumber, QStringLiteral("4B"));
    EXPECT_EQ(record.residentName, QStringLiteral("Ann Lee"));
    EXPECT_EQ(record.inspector, QStringLiteral("Rosa Díaz"));
    // The total counts the whole checklist, not the answered items: 1 satisfactory, 1 defect and 1
    // not applicable leave 58 of the 61 unanswered.
    EXPECT_EQ(record.total, 61);
    EXPECT_EQ(record.satisfactory, 1);
    EXPECT_EQ(record.defects, 1);
    EXPECT_EQ(record.na, 1);
    EXPECT_EQ(record.payload.value(QStringLiteral("version")).toInt(), 2);
    EXPECT_EQ(record.payload.value(QStringLiteral("inspectionType")).toString(),
              QStringLiteral("Move Out Inspection"));
    const QJsonObject items = record.payload.value(QStringLiteral("items")).toObject();
    EXPECT_EQ(items.size(), 61);

    const QJsonObject sink = items.value(QStringLiteral("BATHROOM::Sink")).toObject();
    EXPECT_EQ(sink.value(QStringLiteral("section")).toString(), QStringLiteral("BATHROOM"));
    EXPECT_EQ(sink.value(QStringLiteral("item")).toString(), QStringLiteral("Sink"));
    EXPECT_EQ(sink.value(QStringLiteral("status")).toString(), QStringLiteral("Defect"));
    EXPECT_EQ(sink.value(QStringLiteral("description")).toString(), QStringLiteral("Cracked basin"));
    EXPECT_EQ(sink.value(QStringLiteral("actionRequired")).toString(), QStringLiteral("Replace"));

    const QJsonObject stove = items.value(QStringLiteral("KITCHEN::Stove")).toObject();
    EXPECT_EQ(stove.value(QStringLiteral("status")).toString(), QStringLiteral("Satisfactory"));
    EXPECT_EQ(stove.value(QStringLiteral("description")).toString(), QStringLiteral("Burner loose"));

    const QJsonObject closets = items.value(QStringLiteral("BEDROOM::Closets")).toObject();
    // A key that is absent gives an undefined value, for which isNull is false, so this proves
    // that an explicit null was written.
    EXPECT_TRUE(closets.value(QStringLiteral("status")).isNull());
    // The default text comes back when the value is absent or not a string. Getting an empty text
    // instead proves that the field was written as an empty string.
    EXPECT_EQ(closets.value(QStringLiteral("description")).toString(QStringLiteral("missing")), QString());
    EXPECT_EQ(closets.value(QStringLiteral("actionRequired")).toString(QStringLiteral("missing")), QString());
    EXPECT_EQ(closets.value(QStringLiteral("photos")).toArray().size(), 1);

    const QJsonObject heating = items.value(QStringLiteral("GENERAL / APARTMENT::Heating")).toObject();
    EXPECT_TRUE(heating.value(QStringLiteral("status")).isNull());
    // toArray also gives an empty array for an absent value, so the type is checked first to show
    // that the empty list was really stored.
    EXPECT_TRUE(heating.value(QStringLiteral("photos")).isArray());
    EXPECT_TRUE(heating.value(QStringLiteral("photos")).toArray().isEmpty());

    // The row keeps the checklist's order; the report and detail pages list items by it.
    QStringList checklistOrder;
    // A QJsonObject keeps its keys sorted, so the items object cannot carry this order; it is
    // compared through the record's separate list.
    for (const ChecklistSection& section : InspectionChecklist::sections())
        for (const QString& item : section.items)
            checklistOrder.append(InspectionChecklist::keyFor(section.name, item));
    EXPECT_EQ(record.itemOrder, checklistOrder);
}

TEST_F(NewInspectionTest, VacantApartmentAndBlankInspectorSaveEmptyResidentAndCurrentUser)
{
    // Replaces the fixture's page, which was never saved, so savedRecord still finds a single
    // record.
    page = openPage(QStringLiteral("12C"), QString());
    page->setInspector(QStringLiteral("Bo"));
    // Overwrites a real name with blanks, which shows that the save falls back to its default and
    // not to the name entered earlier.
    page->setInspector(QStringLiteral("   "));
    EXPECT_EQ(page->inspectorName(), QStringLiteral("   ")) << "each edit becomes the inspector name";
    runTask(page->runSave());
    const InspectionRecord record = savedRecord();
    EXPECT_EQ(record.residentName, QString());
    EXPECT_EQ(record.inspector, QStringLiteral("Current User"));
}

// Photo numbers count the photos of the whole inspection, not of the item.
TEST_F(NewInspectionTest, PhotosAreNumberedAcrossItemsAndCopiedIntoTheRecordFolder)
{
    SignalRecorder notices(page.get(), &NewInspectionPageState::notice);
    const QString first = pictureFile(QStringLiteral("a.jpg"));
    const QString second = pictureFile(QStringLiteral("b.png"));
    runTask(page->runAttachPhoto(QStringLiteral("KITCHEN::Stove"), QStringLiteral("Stove"), first));
    env.clock().advanceMs(1);
    runTask(page->runAttachPhoto(QStringLiteral("BATHROOM::Sink"), QStringLiteral("Sink"), second));

    const QStringList stove = page->photosOf(QStringLiteral("KITCHEN::Stove"));
    const QStringList sink = page->photosOf(QStringLiteral("BATHROOM::Sink"));
    ASSERT_EQ(stove.size(), 1);
    ASSERT_EQ(sink.size(), 1);
    // The number before the extension is the inspection's running photo count, 0 for the stove and
    // 1 for the sink although each is the first photo of its item. The extension follows the
    // source file.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(photo_\d+_0\.jpg$)")).match(stove.first()).hasMatch())
        << stove.first().toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(photo_\d+_1\.png$)")).match(sink.first()).hasMatch())
        << sink.first().toStdString();
    const QString folder = QDir::toNativeSeparators(InspectionDatabaseService::photoRoot() +
                                                    QStringLiteral("/local/") + page->recordId());
    // QFileInfo brings both paths into the same absolute form, so native separators in the folder
    // make no difference.
    EXPECT_EQ(QFileInfo(stove.first()).absolutePath(), QFileInfo(folder).absoluteFilePath());
    EXPECT_TRUE(QFile::exists(stove.first()));
    EXPECT_TRUE(QFile::exists(first)) << "the camera's file is the caller's: it is copied, not moved";
    ASSERT_EQ(notices.size(), 2);
    EXPECT_EQ(notices.at(0)[0].toString(), QStringLiteral("Photo saved to Stove."));
    EXPECT_EQ(notices.at(1)[0].toString(), QStringLiteral("Photo saved to Sink."));
    // photosOf gives file paths, while photoUrls gives the same photos as file URLs under the
    // item's key.
    EXPECT_EQ(page->photoUrls().value(QStringLiteral("KITCHEN::Stove")).toStringList().first(),
              QUrl::fromLocalFile(stove.first()).toString());
}

TEST_F(NewInspectionTest, ACameraWithoutAPictureLeavesTheItemUnchanged)
{
    SignalRecorder notices(page.get(), &NewInspectionPageState::notice);
    // The empty path stands for a camera closed without taking a picture. That is no failure, so
    // it must leave no photo and raise no notice.
    runTask(page->runAttachPhoto(QStringLiteral("KITCHEN::Stove"), QStringLiteral("Stove"), QString()));
    EXPECT_TRUE(page->photoUrls().isEmpty());
    EXPECT_TRUE(notices.isEmpty());
}

// Ruling: a failed copy is said in one sentence, never silent; the item stays without the photo.
TEST_F(NewInspectionTest, AFailedPhotoCopyIsShownAndAttachesNothing)
{
    // The photo root cannot be made: a plain file stands where its folder should be.
    QDir().mkpath(QFileInfo(InspectionDatabaseService::photoRoot()).absolutePath());
    // Opening for writing creates the file, which needs its parent folder; that is why only the
    // parent was made above.
    QFile blocker(InspectionDatabaseService::photoRoot());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SignalRecorder notices(page.get(), &NewInspectionPageState::notice);
    runTask(page->runAttachPhoto(QStringLiteral("KITCHEN::Stove"), QStringLiteral("Stove"),
                                 pictureFile(QStringLiteral("a.jpg"))));
    EXPECT_TRUE(page->photosOf(QStringLiteral("KITCHEN::Stove")).isEmpty());
    ASSERT_EQ(notices.size(), 1);
    // Only the beginning is compared, because the rest names a path that differs between machines.
    EXPECT_TRUE(notices.at(0)[0].toString().startsWith(
        QStringLiteral("The photo could not be saved: Could not create ")))
        << notices.at(0)[0].toString().toStdString();
}

// Ruling: a failed local save is shown in one sentence and the page stays open, ready to retry.
TEST_F(NewInspectionTest, AFailedLocalSaveIsShownAndThePageStays)
{
    // A folder takes the database file's name, so the local save has no file it could open.
    ASSERT_TRUE(QDir(env.env().documentsDir()).mkpath(QStringLiteral("vantorel_local.db")));
    SignalRecorder notices(page.get(), &NewInspectionPageState::notice);
    SignalRecorder finished(page.get(), &NewInspectionPageState::finished);
    runTask(page->runSave());
    // No finished signal means the page is not told to close, and busy being false again lets the
    // user press save once more.
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_FALSE(page->busy());
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices.at(0)[0].toString().startsWith(QStringLiteral("The inspection could not be saved: ")))
        << notices.at(0)[0].toString().toStdString();
}

// Ruling: both save buttons are off while a save runs; a double click saves once.
TEST_F(NewInspectionTest, ADoubleClickSavesOnce)
{
    // With every item answered requestSave goes straight to the save; otherwise it would only ask,
    // and the page would not become busy.
    answerAll(InspectionChecklist::Satisfactory);
    SignalRecorder finished(page.get(), &NewInspectionPageState::finished);
    SignalRecorder saving(page.get(), &PageState::busyChanged);
    page->requestSave();
    // Busy must already be set when requestSave returns. If it were set later, a second click
    // could get in before it.
    EXPECT_TRUE(page->busy());
    page->requestSave();
    // save skips the question about unanswered items, so it has to be held back during a running
    // save just as requestSave is.
    page->save();
    ASSERT_TRUE(waitUntil([&] { return !page->busy(); }));
    EXPECT_EQ(finished.size(), 1);
    // One save changes busy twice, on and off again. The further save below brings the count to 4.
    EXPECT_EQ(saving.size(), 2);
    // A later save is the next to finish: the saves run one after another, so a second one that
    // slipped through would have finished before it.
    runTask(page->runSave());
    EXPECT_EQ(finished.size(), 2);
    EXPECT_EQ(saving.size(), 4);
}

// A page closed while its save runs touches nothing afterwards; the record is still written.
TEST_F(NewInspectionTest, APageClosedDuringItsSaveLeavesTheRecordWritten)
{
    page->save();
    // Destroys the page while its save is still under way, so what remains of the save must not
    // depend on the page object.
    page.reset();
    // With the page gone there is no signal to wait for, so the database itself is asked until the
    // record appears.
    ASSERT_TRUE(
        waitUntil([&] { return runTask(InspectionDatabaseService::shared().allInspections()).size() == 1; }));
}

} // namespace
