/*
 * Breaks local storage or the PDF path around a page's work and checks that the page stops being
 * busy and tells the user in one sentence. Each FailureCase opens its page, arranges the fault at
 * the right moment and starts the work; the shared test body waits and compares what Shown
 * recorded. Whether the fault comes before or after the page has loaded decides which step fails,
 * so the order of calls inside a case matters. The last two tests destroy a page in the middle of
 * a save and check that the work still finishes while the page stays silent.
 */
#include "core/saas/saas_test_support.h"

#include "core/work_orders/work_order_service.h"
#include "features/buildings/buildings_test_support.h"
#include "features/work_orders/service_request_analytics_page_state.h"
#include "features/work_orders/work_order_detail_page_state.h"
#include "features/work_orders/work_orders_page_state.h"
#include "support/event_wait.h"
#include "support/fake_file_picker.h"

#include <QDir>
#include <QFile>
#include <QThreadPool>
#include <QTimer>

#include <functional>
#include <memory>

// How the pages of service requests meet a failed load or save, and a page closed while its work
// runs. Local mode: an unreadable stored list, a home that can store nothing, or a PDF path in a
// folder that does not exist.

namespace {

// What a page showed, kept outside it so that it can be read once the page is gone.
struct Shown {
    // Values read from the page at each signal, so an entry is the state at that moment and the
    // list is the order in which it changed.
    QStringList busy;
    QStringList errors;
    QStringList notices;
    QStringList changes; // the page's own signals after its work: "loaded", "selection", "order"

    // The page is the context of the connections, so they go with it, while the lists stay
    // readable. The object must stay in place after this call, since the connections hold its
    // address.
    void watch(PageState* page)
    {
        QObject::connect(page, &PageState::busyChanged, page,
                         [this, page] { busy << (page->busy() ? u"on"_qs : u"off"_qs); });
        QObject::connect(page, &PageState::errorChanged, page, [this, page] { errors << page->error(); });
        QObject::connect(page, &PageState::notice, page,
                         [this](const QString& text, int) { notices << text; });
    }
};

const QStringList OnOff{u"on"_qs, u"off"_qs};
// An opening brace with no quoted key after it is not valid JSON, so decoding the stored list
// fails instead of giving an empty list.
const QString Unreadable = u"{not json"_qs;

// The id is fixed, so each call describes the same request: a case can store it, then edit or
// delete it by building it again.
WorkOrder pageWorkRequest()
{
    WorkOrder w;
    w.id = u"1772874300000777"_qs;
    w.requestNumber = u"SR-000777"_qs;
    w.apartmentNumber = u"101"_qs;
    w.title = u"Door sticks"_qs;
    w.requestCategory = u"Other"_qs;
    w.residentEmail = u"ana@example.com"_qs;
    w.notificationStatus = WorkOrder::Pending;
    w.createdAt = QDateTime(QDate(2026, 3, 7), QTime(9, 5));
    return w;
}

// The environment owns the file picker; this pointer only borrows it, and is set again whenever
// the picker is replaced.
struct PageWorkTest : SaasFixture {
    FakeFilePicker* picker = nullptr;

    void SetUp() override
    {
        SaasFixture::SetUp();
        // A fixed time, 55 minutes after the request's createdAt of 9:05, keeps the pages
        // independent of the day the tests run.
        env.clock().set(QDateTime(QDate(2026, 3, 7), QTime(10, 0)));
        auto files = std::make_unique<FakeFilePicker>(std::nullopt);
        // The pointer has to be taken before the move below empties the unique_ptr.
        picker = files.get();
        env.env().setFilePicker(std::move(files));
    }
    // Runs the save to its end, so a page opened afterwards finds the request in the list.
    void storeRequest() { runTask(WorkOrderService().save(pageWorkRequest())); }
    // Overwrites the whole stored value, so a request stored earlier can no longer be read either.
    void unreadableList() { prefs().setString(WorkOrderService::LocalKey, Unreadable); }
    // The home is replaced by one that stores nothing; the picker goes with the old one.
    void unwritableHome()
    {
        env.installUnwritable();
        auto files = std::make_unique<FakeFilePicker>(std::nullopt);
        picker = files.get();
        env.env().setFilePicker(std::move(files));
    }
    // Nothing here creates the "missing" folder, so the path is well formed but a file cannot be
    // opened in it for writing.
    QString missingFolderPdf() const { return QDir(env.dir()).filePath(u"missing/request.pdf"_qs); }
};

// ---- a failed load or save: busy ends and one sentence is shown ------------------------------

struct FailureCase {
    const char* name;
    // Makes the page, arranges the failure and runs the work; the page stays with the test.
    std::function<std::unique_ptr<PageState>(PageWorkTest&, Shown&)> run;
    QStringList busy; // the page's busy, as it went
    QString error;    // the error text left; a prefix when it ends in "…"
    QString notice;   // the one notice; a prefix when it ends in "…"
};

// With "Unable to load service requests: …" expected, the last character is dropped and any text
// that starts with "Unable to load service requests: " matches, whatever reason follows. The
// ellipsis is one UTF-16 unit, so chopped(1) removes exactly it. An empty expectation matches only
// an empty text.
bool matches(const QString& shown, const QString& expected)
{
    if (expected.endsWith(u'…'))
        return shown.startsWith(expected.chopped(1));
    return shown == expected;
}

// The recorder is attached before start(), so the first load's "on" and "off" are in the list.
// Cases about later work clear shown.busy after this call for that reason.
std::unique_ptr<WorkOrdersPageState> openList(Shown& shown)
{
    auto page = std::make_unique<WorkOrdersPageState>();
    shown.watch(page.get());
    page->start();
    waitUntil([&] { return !page->busy(); });
    return page;
}

std::unique_ptr<WorkOrderDetailPageState> openDetail(Shown& shown)
{
    auto page = std::make_unique<WorkOrderDetailPageState>();
    page->setOrder(pageWorkRequest());
    page->setCanChangeAssignee(true);
    runTask(page->loadContext());
    shown.watch(page.get());
    return page;
}

const QString SaveFailed = u"The service request could not be saved on this computer."_qs;

class PageWorkFailure : public PageWorkTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(PageWorkFailure, BusyEndsAndTheSentenceIsShown)
{
    const FailureCase& c = GetParam();
    Shown shown;
    // The recorder is declared before the page, so the page and its connections are destroyed
    // first.
    const std::unique_ptr<PageState> page = c.run(*this, shown);
    // Being idle is not enough: the list's later work is expected to raise no busy at all, so the
    // condition would hold at once, before the failure had been told. Hence the wait for an error
    // or a notice as well.
    ASSERT_TRUE(
        waitUntil([&] { return !page->busy() && (!shown.errors.isEmpty() || !shown.notices.isEmpty()); }));
    EXPECT_EQ(shown.busy, c.busy);
    EXPECT_TRUE(matches(page->error(), c.error)) << page->error().toStdString();
    if (c.notice.isEmpty()) {
        EXPECT_TRUE(shown.notices.isEmpty()) << shown.notices.join(u" | "_qs).toStdString();
    } else {
        // An assertion rather than an expectation, because the next line reads the first element
        // and needs it to exist.
        ASSERT_EQ(shown.notices.size(), 1) << shown.notices.join(u" | "_qs).toStdString();
        EXPECT_TRUE(matches(shown.notices[0], c.notice)) << shown.notices[0].toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pages, PageWorkFailure,
    ::testing::Values(FailureCase{"listFirstLoad",
                                  [](PageWorkTest& t, Shown& shown) -> std::unique_ptr<PageState> {
                                      // Spoiled before the page opens, so the very first load
                                      // fails. Its sentence stays as the page's error, while the
                                      // next case, failing after a good load, expects a notice and
                                      // an empty error.
                                      t.unreadableList();
                                      return openList(shown);
                                  },
                                  OnOff,
                                  u"The service requests saved on this computer could not be read."_qs,
                                  {}},
                      FailureCase{"listLaterLoad",
                                  [](PageWorkTest& t, Shown& shown) -> std::unique_ptr<PageState> {
                                      t.storeRequest();
                                      auto page = openList(shown);
                                      // Drops the "on" and "off" of the opening load; the reload
                                      // itself is expected to add none.
                                      shown.busy.clear();
                                      t.unreadableList();
                                      page->reload();
                                      return page;
                                  },
                                  {},
                                  {},
                                  u"The service requests saved on this computer could not be read."_qs},
                      FailureCase{"listNewRequest",
                                  [](PageWorkTest& t, Shown& shown) -> std::unique_ptr<PageState> {
                                      auto page = openList(shown);
                                      shown.busy.clear();
                                      // The home is replaced only once the list has loaded, so the
                                      // save is the step that fails and not the opening.
                                      t.unwritableHome();
                                      page->createRequest(pageWorkRequest());
                                      return page;
                                  },
                                  {},
                                  {},
                                  SaveFailed},
                      FailureCase{"listEdit",
                                  [](PageWorkTest& t, Shown& shown) -> std::unique_ptr<PageState> {
                                      // The request has to be stored while the home still accepts
                                      // it.
                                      t.storeRequest();
                                      auto page = openList(shown);
                                      shown.busy.clear();
                                      t.unwritableHome();
                                      page->saveEdited(pageWorkRequest());
                                      return page;
                                  },
                                  {},
                                  {},
                                  SaveFailed},
                      FailureCase{"listDelete",
                                  [](PageWorkTest& t, Shown& shown) -> std::unique_ptr<PageState> {
                                      t.storeRequest();
                                      auto page = openList(shown);
                                      shown.busy.clear();
                                      // The deletion is made to fail by a list that cannot be
                                      // read, not by a home that cannot be written. The page must
                                      // still speak of the deletion and not of the reading.
                                      t.unreadableList();
                                      page->removeRequest(pageWorkRequest().id);
                                      return page;
                                  },
                                  {},
                                  {},
                                  u"The service request could not be deleted on this computer."_qs},
                      FailureCase{"detailStatus",
                                  [](PageWorkTest& t, Shown& shown) -> std::unique_ptr<PageState> {
                                      t.storeRequest();
                                      auto page = openDetail(shown);
                                      // Comes after storeRequest() and openDetail(), so the status
                                      // change is the first thing to meet the home that stores
                                      // nothing.
                                      t.unwritableHome();
                                      page->setStatus(u"Completed"_qs);
                                      return page;
                                  },
                                  OnOff,
                                  {},
                                  SaveFailed},
                      FailureCase{"detailAssignment",
                                  [](PageWorkTest& t, Shown& shown) -> std::unique_ptr<PageState> {
                                      t.storeRequest();
                                      auto page = openDetail(shown);
                                      t.unwritableHome();
                                      // openDetail() has already allowed the assignee to be
                                      // changed, so the failure comes from the save and not from a
                                      // missing right.
                                      page->assign(u"user-9"_qs, u"Nora Tech"_qs);
                                      return page;
                                  },
                                  OnOff,
                                  {},
                                  u"Unable to save assignment. Please try again."_qs},
                      FailureCase{"detailPdf",
                                  [](PageWorkTest& t, Shown& shown) -> std::unique_ptr<PageState> {
                                      auto page = openDetail(shown);
                                      // The answer must be ready before savePdf() asks the picker
                                      // for a path.
                                      t.picker->answerSave(t.missingFolderPdf());
                                      page->savePdf();
                                      return page;
                                  },
                                  OnOff,
                                  {},
                                  u"Unable to save Service Request PDF: …"_qs},
                      FailureCase{"analyticsLoad",
                                  [](PageWorkTest& t, Shown& shown) -> std::unique_ptr<PageState> {
                                      t.unreadableList();
                                      auto page = std::make_unique<ServiceRequestAnalyticsPageState>();
                                      shown.watch(page.get());
                                      // The QML engine calls this once an object's properties are
                                      // set. No engine is involved here, so the test calls it to
                                      // start the load.
                                      page->componentComplete();
                                      return page;
                                  },
                                  OnOff,
                                  u"Unable to load service requests: …"_qs,
                                  {}},
                      FailureCase{"analyticsPdf",
                                  [](PageWorkTest& t, Shown& shown) -> std::unique_ptr<PageState> {
                                      auto page = std::make_unique<ServiceRequestAnalyticsPageState>();
                                      // Loaded to its end before the recorder is attached, so the
                                      // one "on" and "off" expected belong to the PDF.
                                      runTask(page->runLoad());
                                      shown.watch(page.get());
                                      t.picker->answerSave(t.missingFolderPdf());
                                      page->savePdf();
                                      return page;
                                  },
                                  OnOff,
                                  {},
                                  u"Unable to generate Analytics PDF: …"_qs}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- a page closed while its work runs touches nothing -----------------------------------------

// Closes the page as soon as its work has started (the next turn of the event loop).
template <typename Page> void closeDuring(std::unique_ptr<Page>& page)
{
    // The timer cannot fire before the event loop turns, so the work the caller has just started
    // runs up to its first wait before the page is destroyed.
    QTimer::singleShot(0, page.get(), [&page] { page.reset(); });
    ASSERT_TRUE(waitUntil([&] { return !page; }));
}

TEST_F(PageWorkTest, AListPageClosedWhileItReloadsAfterASaveTouchesNothing)
{
    Shown shown;
    auto page = openList(shown);
    shown.busy.clear();
    // Connected after openList(), so the signals of the opening load are not in the list.
    QObject::connect(page.get(), &WorkOrdersPageState::selectionChanged,
                     [&] { shown.changes << u"selection"_qs; });
    QObject::connect(page.get(), &WorkOrdersPageState::loaded, [&] { shown.changes << u"loaded"_qs; });
    // The reload after the save waits here until the page is gone.
    TestGate gate;
    // Takes the place of the page's own way of reading, so the test decides when the reload ends.
    // What it returns is empty, since no page is left to show it.
    page->setSource([&gate](QString, bool) -> QCoro::Task<WorkOrdersPageData> {
        co_await gate.wait();
        co_return WorkOrdersPageData{};
    });
    page->createRequest(pageWorkRequest());
    closeDuring(page);
    // Opened only after closeDuring() has seen the page go, so the reload resumes when there is no
    // page to update.
    gate.open();
    EXPECT_EQ(runTask(WorkOrderService().all()).size(), 1); // the save itself went through
    // One "selection" came while the page was still there. A "loaded" after it would mean that the
    // resumed reload had reached the destroyed page.
    EXPECT_EQ(shown.changes, QStringList{u"selection"_qs});
    EXPECT_TRUE(shown.busy.isEmpty());
    EXPECT_TRUE(shown.notices.isEmpty());
    EXPECT_TRUE(shown.errors.isEmpty());
}

// The PDF is written where the user chose; the page, gone, says nothing of it.
TEST_F(PageWorkTest, APageClosedWhileItSavesAPdfSaysNothing)
{
    const QString detailPath = QDir(env.dir()).filePath(u"request.pdf"_qs);
    picker->answerSave(detailPath);
    Shown shown;
    auto detail = openDetail(shown);
    // The picker's answer is already set, so the save goes on without waiting for a user.
    detail->savePdf();
    closeDuring(detail);
    // The file appears although the page is gone: closing the page does not call the write off.
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(detailPath); }));

    const QString figuresPath = QDir(env.dir()).filePath(u"figures.pdf"_qs);
    picker->answerSave(figuresPath);
    auto analytics = std::make_unique<ServiceRequestAnalyticsPageState>();
    runTask(analytics->runLoad());
    // The same recorder as for the detail page, so its lists collect what both pages said. It is
    // attached after runLoad() to leave the load's busy out.
    shown.watch(analytics.get());
    analytics->savePdf();
    closeDuring(analytics);
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(figuresPath); }));

    // The writes have ended and the finish each posted to this thread has run: a call queued
    // after them comes after those.
    QThreadPool::globalInstance()->waitForDone();
    bool resumed = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { resumed = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(waitUntil([&] { return resumed; }));
    // One "on" from each page as its save began. An "off" would have come from a page finishing
    // its save, and both were destroyed before that.
    EXPECT_EQ(shown.busy, (QStringList{u"on"_qs, u"on"_qs}));
    EXPECT_TRUE(shown.notices.isEmpty()) << shown.notices.join(u" | "_qs).toStdString();
}

} // namespace
