/*
 * Drives the page states of the inspection features directly, without widgets, and checks what
 * they leave behind when their work fails or when they are deleted in the middle of it. The
 * failing cases are rows of one parameterized test: a row breaks something, makes its page and
 * runs a coroutine, and the shared test body then checks the idle state, the error and the notice.
 * The closing cases are separate tests that delete the page while its coroutine is suspended, let
 * the work finish, and then look in the stores or the camera service for the outcome. Both kinds
 * collect signals in an object that outlives the page.
 */
#include "core/inspections/inspection_database_service.h"
#include "core/inspections/property_inspection_schedule_service.h"
#include "core/inspections/property_inspection_service.h"
#include "core/saas/saas_test_support.h"
#include "core/store/store_lock.h"
#include "features/inspections/camera_capture_page_state.h"
#include "features/inspections/inspection_detail_state.h"
#include "features/inspections/inspection_history_state.h"
#include "features/inspections/inspections_page_state.h"
#include "features/inspections/new_inspection_page_state.h"
#include "features/inspections/property_inspection_history_state.h"
#include "features/inspections/property_inspection_page_state.h"
#include "support/event_wait.h"
#include "support/fake_camera.h"
#include "support/fake_file_picker.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonObject>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

// Each page's failing reads and saves, and pages closed while their work runs. Failures are real:
// a store that cannot write, a file chosen in a folder that does not exist, no printer, a camera
// that cannot be listed.
namespace {

// What a page showed, kept outside the page so that it can be read after the page is gone.
struct Shown {
    QStringList errors;
    QStringList notices;
    // Not filled by watch(): each test connects the signals it cares about and appends its own
    // word for each one.
    QStringList signalled; // the page's own signals that say it went on (finished, completed…)

    // The lambdas capture this object's address, so it must stay in place and outlive the page.
    // Deleting the page, which is the sender, ends the connections.
    void watch(PageState* page)
    {
        QObject::connect(page, &PageState::errorChanged, [this, page] { errors << page->error(); });
        QObject::connect(page, &PageState::notice, [this](const QString& text, int) { notices << text; });
    }
};

// Puts a fake file picker and a fake camera into the environment that the base fixture provides,
// and offers the ways of breaking and seeding data that several tests share.
struct InspectionsPageWork : SaasFixture {
    // Borrowed: the environment owns the picker after SetUp, and this pointer remains only so that
    // tests can script its answers.
    FakeFilePicker* picker = nullptr;
    std::unique_ptr<FakeCameraService> cameras;

    void SetUp() override
    {
        SaasFixture::SetUp();
        auto owned = std::make_unique<FakeFilePicker>(std::nullopt);
        // Taken before the move below, which leaves the unique_ptr empty.
        picker = owned.get();
        env.env().setFilePicker(std::move(owned));
        cameras = std::make_unique<FakeCameraService>(env.dir() + QStringLiteral("/pictures"));
        env.env().setCamera(cameras->share());
    }
    // The apartment inspection database cannot be opened: a folder stands in its file's place.
    void blockInspectionDatabase()
    {
        // Needs a path that is still free: if the database file were already there, mkpath would
        // fail and the assertion would report it. The assertion returns from this helper only, so
        // the calling row still runs on.
        ASSERT_TRUE(QDir(env.env().documentsDir()).mkpath(QStringLiteral("vantorel_local.db")));
    }
    // Nothing here creates the "missing" folder, and opening a file for writing does not create
    // its parent, so a save to this path fails.
    QString inMissingFolder(const QString& name) const
    {
        return QDir(env.dir()).filePath(QStringLiteral("missing/") + name);
    }
    // The id is a fixed prefix plus the apartment, so "4B" gives "1741356300000000_4B", the id
    // that the deletion cases pass. Two drafts for one apartment would share an id. The counts are
    // set by hand and are not derived from the empty items.
    static InspectionDraft draft(const QString& apartment)
    {
        InspectionDraft d;
        d.id = QStringLiteral("1741356300000000_") + apartment;
        d.apartmentNumber = apartment;
        d.inspector = QStringLiteral("Sam Ortiz");
        d.inspectedAt = InspectionDateTime::instant(QDateTime(QDate(2025, 3, 7), QTime(14, 5), Qt::UTC));
        d.total = 1;
        d.satisfactory = 1;
        d.payload = {{"version", 2}, {"inspectionType", "Move In Inspection"}, {"items", QJsonObject{}}};
        return d;
    }
    // Saves through a page of its own that no Shown watches, so the notices of this save never mix
    // with those of the page under test.
    PropertyInspectionRecord savedCommonInspection()
    {
        PropertyInspectionPageState page;
        page.open();
        page.setPropertyName(QStringLiteral("North Tower"));
        runTask(page.runSave());
        // An EXPECT, because ASSERT cannot be used in a function that returns a value. On failure
        // the caller gets an empty record and the test is already marked as failed.
        EXPECT_TRUE(page.savedRecord().has_value());
        return page.savedRecord().value_or(PropertyInspectionRecord{});
    }
};

// A page's failing work: how to make it fail, how to run it, and what the page then shows.
struct FailingWork {
    // Becomes the last part of the test's name, so it must be unique among the rows and hold only
    // letters, digits or underscores.
    const char* name;
    // Makes the page, breaks what it needs and runs the work; the page is watched by `shown`.
    std::function<void(InspectionsPageWork&, Shown&, std::unique_ptr<PageState>&)> run;
    const char* error;  // the error text starts with this; empty: none
    const char* notice; // the one notice starts with this; empty: none
};

// Joins the fixture with the row type, so that the test body can hand itself to the row's function
// as the fixture.
struct FailingPageWork : InspectionsPageWork, ::testing::WithParamInterface<FailingWork> {};

TEST_P(FailingPageWork, LeavesThePageIdleAndSaysWhatFailedInOneSentence)
{
    const FailingWork& c = GetParam();
    // Declared before the page so that it is destroyed after it; the page's connections write into
    // this object.
    Shown shown;
    std::unique_ptr<PageState> page;
    c.run(*this, shown, page);
    // An ASSERT that fails inside a row's lambda leaves only the lambda, so this body runs in any
    // case and must check for a page itself.
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->busy());
    // Looks at the first character: "" starts with the terminator and so means that no error is
    // expected. Only the beginning is compared, since what follows it comes from the underlying
    // failure.
    if (*c.error) {
        EXPECT_TRUE(page->error().startsWith(QString::fromUtf8(c.error))) << page->error().toStdString();
    } else {
        EXPECT_EQ(page->error(), QString());
    }
    if (*c.notice) {
        // Must stop the test when it fails, because the next check reads the first entry.
        ASSERT_EQ(shown.notices.size(), 1) << shown.notices.join(u'|').toStdString();
        EXPECT_TRUE(shown.notices[0].startsWith(QString::fromUtf8(c.notice)))
            << shown.notices[0].toStdString();
    } else {
        EXPECT_EQ(shown.notices, QStringList());
    }
}

// The holder belongs to the test body, so the returned reference stays valid after the row's
// lambda has returned and the page can still be examined there.
template <typename Page> Page& make(std::unique_ptr<PageState>& holder, Shown& shown)
{
    auto* page = new Page;
    holder.reset(page);
    shown.watch(page);
    return *page;
}

INSTANTIATE_TEST_SUITE_P(
    Inspections, FailingPageWork,
    ::testing::Values(
        FailingWork{"apartmentHistoryLoad",
                    [](InspectionsPageWork& t, Shown& shown, std::unique_ptr<PageState>& holder) {
                        t.blockInspectionDatabase();
                        auto& page = make<InspectionHistoryPageState>(holder, shown);
                        page.setApartmentNumber(QStringLiteral("4B"));
                        runTask(page.runReload());
                        EXPECT_TRUE(page.cards().isEmpty());
                    },
                    "Unable to load inspections: ", ""},
        FailingWork{"apartmentHistoryDelete",
                    [](InspectionsPageWork& t, Shown& shown, std::unique_ptr<PageState>& holder) {
                        t.blockInspectionDatabase();
                        auto& page = make<InspectionHistoryPageState>(holder, shown);
                        page.setApartmentNumber(QStringLiteral("4B"));
                        runTask(page.runDelete(QStringLiteral("1741356300000000_4B")));
                        // The list is read again after the failed deletion, and that read fails too.
                        ASSERT_TRUE(waitUntil([&] { return !page.busy() && !page.error().isEmpty(); }));
                    },
                    "Unable to load inspections: ", "The inspection could not be deleted: "},
        FailingWork{"detailSavePdf",
                    [](InspectionsPageWork& t, Shown& shown, std::unique_ptr<PageState>& holder) {
                        t.picker->answerSave(t.inMissingFolder(QStringLiteral("report.pdf")));
                        auto& page = make<InspectionDetailPageState>(holder, shown);
                        runTask(page.runSavePdf());
                        // A failed save must not leave a file behind either.
                        EXPECT_FALSE(QFileInfo::exists(t.inMissingFolder(QStringLiteral("report.pdf"))));
                    },
                    "", "Unable to save PDF: "},
        FailingWork{"detailPrintWithoutPrinter",
                    [](InspectionsPageWork&, Shown& shown, std::unique_ptr<PageState>& holder) {
                        runTask(make<InspectionDetailPageState>(holder, shown).runPrint());
                    },
                    "", "Unable to print report: Exception: No printer is available on this computer."},
        FailingWork{"newInspectionSave",
                    [](InspectionsPageWork& t, Shown& shown, std::unique_ptr<PageState>& holder) {
                        t.blockInspectionDatabase();
                        auto& page = make<NewInspectionPageState>(holder, shown);
                        page.setApartmentNumber(QStringLiteral("4B"));
                        // This signal says that the page went on, so a failed save must not send
                        // it.
                        QObject::connect(&page, &NewInspectionPageState::finished,
                                         [&shown] { shown.signalled << QStringLiteral("finished"); });
                        runTask(page.runSave());
                        EXPECT_TRUE(shown.signalled.isEmpty());
                    },
                    "", "The inspection could not be saved: "},
        FailingWork{"commonAreaSave",
                    [](InspectionsPageWork& t, Shown& shown, std::unique_ptr<PageState>& holder) {
                        t.env.installUnwritable();
                        auto& page = make<PropertyInspectionPageState>(holder, shown);
                        QObject::connect(&page, &PropertyInspectionPageState::completed,
                                         [&shown] { shown.signalled << QStringLiteral("completed"); });
                        runTask(page.runSave());
                        EXPECT_FALSE(page.saving());
                        EXPECT_FALSE(page.hasSavedRecord());
                        EXPECT_TRUE(shown.signalled.isEmpty());
                    },
                    "", "Unable to save inspection: "},
        FailingWork{"commonAreaSavePdf",
                    [](InspectionsPageWork& t, Shown& shown, std::unique_ptr<PageState>& holder) {
                        auto& page = make<PropertyInspectionPageState>(holder, shown);
                        page.open();
                        runTask(page.runSave());
                        ASSERT_TRUE(page.hasSavedRecord());
                        // The successful save above may have given a notice of its own, and the
                        // shared body expects exactly one, the one from the PDF.
                        shown.notices.clear();
                        t.picker->answerSave(t.inMissingFolder(QStringLiteral("common.pdf")));
                        runTask(page.runSavePdf());
                        // The record is still saved, so the failed PDF must leave the page able to
                        // try again.
                        EXPECT_TRUE(page.canSavePdf());
                    },
                    "", "Unable to save PDF: "},
        FailingWork{"commonAreaHistorySavePdf",
                    [](InspectionsPageWork& t, Shown& shown, std::unique_ptr<PageState>& holder) {
                        const PropertyInspectionRecord record = t.savedCommonInspection();
                        auto& page = make<PropertyInspectionHistoryState>(holder, shown);
                        t.picker->answerSave(t.inMissingFolder(QStringLiteral("history.pdf")));
                        runTask(page.runSavePdf(record));
                    },
                    "", "Unable to save PDF: "},
        FailingWork{"cameraStart",
                    [](InspectionsPageWork& t, Shown& shown, std::unique_ptr<PageState>& holder) {
                        t.cameras->failListing(QStringLiteral("access denied"));
                        auto& page = make<CameraCapturePageState>(holder, shown);
                        runTask(page.runStart());
                        EXPECT_FALSE(page.ready());
                    },
                    "Unable to access the camera. Exception: access denied", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A failed schedule save keeps the dialog open and tells nothing; the hub is idle again.
TEST_F(InspectionsPageWork, AFailedScheduleSaveTellsNothingAndLeavesTheHubIdle)
{
    env.installUnwritable();
    Shown shown;
    InspectionsPageState hub;
    shown.watch(&hub);
    QObject::connect(&hub, &InspectionsPageState::scheduleSaved, [&] { shown.signalled << "saved"; });
    EXPECT_FALSE(runTask(hub.runSaveSchedule(true, 15, 7)));
    EXPECT_FALSE(hub.busy());
    // Kept as the error text, which the hub does not show.
    EXPECT_EQ(hub.error(), "Exception: The inspection schedule could not be saved on this computer.");
    EXPECT_TRUE(shown.notices.isEmpty());
    EXPECT_TRUE(shown.signalled.isEmpty());
}

// ---- Pages closed while their work runs ----------------------------------------------------

// The page goes as soon as the event loop turns, that is while its work awaits.
template <typename Page> Page* closingSoon(Shown& shown)
{
    // The page owns itself from here on: the timer deletes it, so the caller must not touch the
    // pointer once the event loop has run.
    auto* page = new Page;
    shown.watch(page);
    // A zero timer fires only when the event loop runs. The caller must therefore start the work
    // before anything else turns the loop, or the page is gone too soon.
    QTimer::singleShot(0, page, [page] { delete page; });
    return page;
}

TEST_F(InspectionsPageWork, ANewInspectionClosedDuringItsSaveIsWrittenAndTellsNothing)
{
    Shown shown;
    auto* page = closingSoon<NewInspectionPageState>(shown);
    page->setApartmentNumber(QStringLiteral("4B"));
    QObject::connect(page, &NewInspectionPageState::finished, [&] { shown.signalled << "finished"; });
    // The argument is evaluated first, so the save runs up to its first suspension while the page
    // exists; the loop that runTask then turns deletes the page.
    runTask(page->runSave());
    EXPECT_EQ(runTask(InspectionDatabaseService::shared().allInspections()).size(), 1);
    EXPECT_TRUE(shown.notices.isEmpty());
    EXPECT_TRUE(shown.signalled.isEmpty());
}

TEST_F(InspectionsPageWork, AHistoryClosedDuringADeletionDeletesAndTellsNothing)
{
    // Seeded before the page is made, because this runTask turns the event loop and would fire the
    // deletion timer early.
    runTask(InspectionDatabaseService::shared().saveInspection(draft(QStringLiteral("4B"))));
    Shown shown;
    auto* page = closingSoon<InspectionHistoryPageState>(shown);
    page->setApartmentNumber(QStringLiteral("4B"));
    QObject::connect(page, &InspectionHistoryPageState::changed, [&] { shown.signalled << "changed"; });
    runTask(page->runDelete(QStringLiteral("1741356300000000_4B")));
    EXPECT_TRUE(
        runTask(InspectionDatabaseService::shared().inspectionsForApartment(QStringLiteral("4B"))).isEmpty());
    EXPECT_TRUE(shown.signalled.isEmpty());
    EXPECT_TRUE(shown.notices.isEmpty());
}

TEST_F(InspectionsPageWork, ACommonAreaPageClosedDuringItsSaveIsWrittenAndOpensNothing)
{
    // The save writes the record, then waits for the schedule, which the test holds meanwhile.
    std::optional<SerialWriteLock::Turn> schedule;
    // The closure holds the reference to the lock's turn, and it lives until the end of this full
    // expression, which is long enough because runTask returns only when the coroutine is done.
    runTask([&]() -> QCoro::Task<void> {
        schedule.emplace(co_await storeLockFor(PropertyInspectionScheduleService::BaseKey).acquire());
    }());
    Shown shown;
    auto* page = new PropertyInspectionPageState;
    shown.watch(page);
    page->open();
    // Read now, since the page is deleted before the stored record is compared with it.
    const QString id = page->inspectionId();
    QObject::connect(page, &PropertyInspectionPageState::completed, [&] { shown.signalled << "completed"; });
    QObject::connect(page, &PropertyInspectionPageState::workChanged, [&] { shown.signalled << "work"; });
    auto save = page->runSave();
    // Shows that the save is suspended; if it had already finished, deleting the page next would
    // test nothing.
    ASSERT_FALSE(save.isReady());
    delete page;
    // Signals sent while the save was starting are legitimate. Only what arrives after the
    // deletion counts.
    shown.signalled.clear();
    // Gives the lock back so that the save can get past the schedule; with the turn still held,
    // the runTask below would keep waiting.
    schedule.reset();
    runTask(std::move(save));
    const auto listed = runTask(PropertyInspectionService::instance().listing());
    ASSERT_EQ(listed.records.size(), 1);
    EXPECT_EQ(listed.records.first().id, id);
    EXPECT_TRUE(shown.signalled.isEmpty());
    EXPECT_TRUE(shown.notices.isEmpty());
}

TEST_F(InspectionsPageWork, ACameraPageClosedWhileTheCameraOpensLeavesNoCameraOpen)
{
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    const QString image = QDir(env.dir()).filePath(QStringLiteral("view.png"));
    ASSERT_TRUE(picture.save(image));
    cameras->addCamera(QStringLiteral("Front"), image);
    // Keeps each opening pending until finishHeldOpens(), which gives the test a fixed point at
    // which to delete the page.
    cameras->setHoldOpens(true);
    Shown shown;
    auto* page = new CameraCapturePageState;
    shown.watch(page);
    QObject::connect(page, &CameraCapturePageState::changed, [&] { shown.signalled << "changed"; });
    auto start = page->runStart();
    // The start may suspend before it reaches the opening, so the test waits until exactly one
    // opening is held.
    ASSERT_TRUE(waitUntil([&] { return cameras->heldOpens() == 1; }));
    delete page;
    shown.signalled.clear();
    cameras->finishHeldOpens();
    runTask(std::move(start));
    // The opening completes with no page left to own the camera, so the session has to be closed
    // by the work itself.
    EXPECT_EQ(cameras->liveSessions(), 0);
    EXPECT_TRUE(shown.signalled.isEmpty());
    // Unlike the signals, the errors were not cleared after the deletion, so this covers the
    // page's whole life.
    EXPECT_TRUE(shown.errors.isEmpty());
}

} // namespace
