// The awaited work of the front desk and incident pages: a real failure leaves busy off and shows
// its sentence where the page shows it; a page closed during its work touches nothing.

#include "core/incidents/incident_report_service.h"
#include "features/front_desk/front_desk_test_support.h"
#include "features/front_desk/parcel_handover_dialog_state.h"
#include "features/front_desk/parcel_receipt_dialog_state.h"
#include "features/incidents/incident_reports_page_state.h"
#include "platform/signature_pad/topaz_signature_pad.h"
#include "support/coro.h"
#include "support/event_wait.h"
#include "support/fake_file_picker.h"
#include "support/fake_sigweb.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QTimer>

namespace {

// What a page showed, kept outside it so that it can be read once the page is gone.
struct DeskIncidentsSeen {
    // Entries keep the order of the signals, so the last one is the final state, and an empty list
    // means that no change was signalled while watched.
    QStringList busy;
    QStringList errors;
    QStringList notices;

    // The page is also the context object of the three connections, so they end when it is
    // destroyed. The lambdas keep a pointer to this record, which therefore has to outlive the
    // page and stay where it is. Signals sent before this call are not recorded.
    void watch(PageState& page)
    {
        // The value is read from the page when the signal arrives, which is valid because the
        // connection cannot outlast the page.
        QObject::connect(&page, &PageState::busyChanged, &page,
                         [this, p = &page] { busy << (p->busy() ? u"on"_qs : u"off"_qs); });
        // Each signal adds an entry, even one that clears the text, so an empty list is a stronger
        // claim than an empty error.
        QObject::connect(&page, &PageState::errorChanged, &page, [this, p = &page] { errors << p->error(); });
        QObject::connect(&page, &PageState::notice, &page, [this](const QString& text) { notices << text; });
    }
};

// Shared by both parameterized suites and the pad test below. The table rows are plain lambdas
// outside the class, so they are handed the running fixture and reach its preferences, environment
// and helpers through it.
struct DeskIncidentsWork : FrontDeskFixture {
    // A receipt as the handover function gives it.
    static QJsonObject receipt()
    {
        // A new QImage has undefined pixels until it is filled, so the fill comes before the
        // encoding.
        QImage signature(600, 200, QImage::Format_RGB32);
        signature.fill(Qt::white);
        // The signature travels as base64 text of real PNG bytes, and the pickup notification is
        // an explicit JSON null rather than an absent key.
        return {{"id", 42},
                {"package_snapshot", QJsonObject{{"carrier", "UPS"},
                                                 {"tracking_number", "1Z9"},
                                                 {"apartment", "4B"},
                                                 {"resident", "Ann Lee"}}},
                {"recipient_name", "Bo Lee"},
                {"staff_name", "Sam Ortiz"},
                {"signed_at", "2025-01-15T19:05:00Z"},
                {"handed_over_at", "2025-01-15T19:06:00Z"},
                {"consent_text", "I received this parcel."},
                {"signature_png", QString::fromLatin1(pngBytes(signature).toBase64())},
                {"signature_sha256", "ab"},
                {"input_method", "touch"},
                {"pickup_notification", QJsonValue::Null}};
    }
    static QByteArray pngBytes(const QImage& image)
    {
        // The buffer writes into this array, so the array is declared first. The buffer must be
        // open for writing before the save, and the format is named because there is no file
        // suffix to tell it.
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }
    // A receipt dialog showing the receipt, its PDF to go where the save dialog answers.
    std::unique_ptr<ParcelReceiptDialogState> receiptShown(const QString& saveAnswer)
    {
        // The picker is installed before the dialog exists, so a later save gets this answer
        // without a real dialog.
        env.env().setFilePicker(std::make_unique<FakeFilePicker>(saveAnswer));
        auto dialog = std::make_unique<ParcelReceiptDialogState>();
        dialog->setPackageId(u"PKG-1"_qs);
        // The loader captures nothing, so its coroutine depends on no closure that could be gone
        // when it runs. It gives the same receipt for any package id.
        dialog->setLoader([](QString) -> QCoro::Task<QJsonObject> { co_return receipt(); });
        runTask(dialog->runLoad());
        // An ASSERT returns without a value, which a function returning a dialog cannot do, hence
        // EXPECT.
        EXPECT_TRUE(dialog->hasReceipt());
        return dialog;
    }
    static QVariantMap parcelMap()
    {
        // These keys are camel case and differ from those of the receipt's snapshot, which says
        // "apartment" and "resident".
        return {
            {"id", "PKG-1"}, {"carrier", "UPS"}, {"apartmentNumber", "101"}, {"residentName", "Ana Ruiz"}};
    }
    static IncidentReport incident(const QString& id)
    {
        IncidentReport r;
        r.id = id;
        r.apartmentNumber = u"4B"_qs;
        r.dateTime = QDateTime(QDate(2026, 2, 3), QTime(14, 30));
        r.location = u"Lobby"_qs;
        r.peopleInvolved = u"Ana"_qs;
        r.description = u"Slipped on wet floor"_qs;
        r.actionsTaken = u"First aid"_qs;
        return r;
    }
    QString storedIncidents() { return prefs().stringOr(IncidentReportService::LocalKey); }
};

// Error is the page's lasting error text, Notice its passing signal. The test also demands that
// the other one stays empty.
enum class DeskIncidentsShownAs { Error, Notice };

struct DeskIncidentsFailure {
    // Becomes part of the test's name, so it must be unique in the table and made of letters,
    // digits and underscores.
    const char* name;
    // Makes the failure real, opens the page and runs its work; the page, after the work.
    std::function<std::unique_ptr<PageState>(DeskIncidentsWork&, DeskIncidentsSeen&)> run;
    DeskIncidentsShownAs shownAs;
    // QString() is a prefix of any text, so a row that gives it only asks for some words to be
    // shown.
    QString sentence; // how the sentence begins
};

// The fixture already derives from the test class, so the parameter comes in through
// WithParamInterface and not TestWithParam.
struct DeskIncidentsFailures : DeskIncidentsWork, ::testing::WithParamInterface<DeskIncidentsFailure> {};

TEST_P(DeskIncidentsFailures, BusyEndsAndTheSentenceIsShownWhereThePageShowsIt)
{
    const DeskIncidentsFailure& c = GetParam();
    // Declared before the page so that it is destroyed after it, since the page's connections
    // write here.
    DeskIncidentsSeen seen;
    const std::unique_ptr<PageState> page = c.run(*this, seen);
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->busy());
    // Calling last() on an empty list is not allowed, and a page may fail without having signalled
    // a busy change.
    if (!seen.busy.isEmpty()) {
        EXPECT_EQ(seen.busy.last(), u"off"_qs);
    }
    // The error is read from the page as it stands now, the notice from the record. With no notice
    // the text is empty and fails the length check below.
    const QString shown = c.shownAs == DeskIncidentsShownAs::Error ? page->error()
                          : seen.notices.isEmpty()                 ? QString()
                                                                   : seen.notices.last();
    EXPECT_TRUE(shown.startsWith(c.sentence)) << shown.toStdString();
    // "Bad state: " has 11 characters, for example, so the shown text needs at least 12.
    EXPECT_GT(shown.size(), c.sentence.size()) << "the failure's own words follow";
    if (c.shownAs == DeskIncidentsShownAs::Error)
        EXPECT_TRUE(seen.notices.isEmpty()) << seen.notices.join(u" | "_qs).toStdString();
    else
        EXPECT_TRUE(page->error().isEmpty()) << page->error().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Pages, DeskIncidentsFailures,
    ::testing::Values(
        DeskIncidentsFailure{"frontDeskLoad",
                             [](DeskIncidentsWork& t, DeskIncidentsSeen& seen) -> std::unique_ptr<PageState> {
                                 // Stored before the load, so that the parser meets text that is
                                 // not JSON.
                                 t.prefs().setString(t.localKey(), u"{oops"_qs);
                                 auto page = std::make_unique<FrontDeskPageState>();
                                 seen.watch(*page);
                                 runTask(page->load());
                                 return page;
                             },
                             DeskIncidentsShownAs::Error,
                             u"The parcels stored on this computer could not be read: "_qs},
        DeskIncidentsFailure{"frontDeskReceive",
                             [](DeskIncidentsWork& t, DeskIncidentsSeen& seen) -> std::unique_ptr<PageState> {
                                 // Done before the page is created, so none of its work can meet a
                                 // writable store. The expected sentence has its final period
                                 // chopped off, and that period is enough to pass the length
                                 // check.
                                 t.env.installUnwritable();
                                 auto page = std::make_unique<FrontDeskPageState>();
                                 seen.watch(*page);
                                 runTask(page->receiveParcel(parcel(u"PKG-9"_qs, t.now)));
                                 return page;
                             },
                             DeskIncidentsShownAs::Notice,
                             u"The parcels could not be saved on this computer."_qs.chopped(1)},
        DeskIncidentsFailure{"receiptLoadWithoutACloud",
                             [](DeskIncidentsWork&, DeskIncidentsSeen& seen) -> std::unique_ptr<PageState> {
                                 // No loader is set here, unlike in receiptShown, so runLoad takes
                                 // the dialog's own route and fails.
                                 auto dialog = std::make_unique<ParcelReceiptDialogState>();
                                 seen.watch(*dialog);
                                 dialog->setPackageId(u"PKG-1"_qs);
                                 runTask(dialog->runLoad());
                                 return dialog;
                             },
                             DeskIncidentsShownAs::Error, u"Bad state: "_qs},
        DeskIncidentsFailure{"receiptSaveIntoAMissingFolder",
                             [](DeskIncidentsWork& t, DeskIncidentsSeen& seen) -> std::unique_ptr<PageState> {
                                 auto dialog =
                                     t.receiptShown(QDir(t.env.dir()).filePath(u"missing/receipt.pdf"_qs));
                                 // Watched only after the receipt has loaded, so the record holds
                                 // the save's signals alone.
                                 seen.watch(*dialog);
                                 runTask(dialog->runSave());
                                 EXPECT_FALSE(
                                     QFile::exists(QDir(t.env.dir()).filePath(u"missing/receipt.pdf"_qs)));
                                 return dialog;
                             },
                             DeskIncidentsShownAs::Error, QString()},
        DeskIncidentsFailure{"handoverSessionWithoutACloud",
                             [](DeskIncidentsWork&, DeskIncidentsSeen& seen) -> std::unique_ptr<PageState> {
                                 auto dialog = std::make_unique<ParcelHandoverDialogState>();
                                 seen.watch(*dialog);
                                 // open() returns no task to run, so the test waits for busy to
                                 // end. The stage checked next shows that the failure was really
                                 // reached.
                                 dialog->open(DeskIncidentsWork::parcelMap());
                                 EXPECT_TRUE(waitUntil([&] { return !dialog->busy(); }));
                                 EXPECT_EQ(dialog->stage(), u"notConnected"_qs);
                                 return dialog;
                             },
                             DeskIncidentsShownAs::Error, u"Bad state: "_qs},
        DeskIncidentsFailure{"handoverPadThatDoesNotAnswer",
                             [](DeskIncidentsWork& t, DeskIncidentsSeen& seen) -> std::unique_ptr<PageState> {
                                 // Nothing listens on port 1.
                                 t.prefs().setString(TopazSignaturePad::BaseUrlKey,
                                                     u"http://127.0.0.1:1/SigWeb/"_qs);
                                 auto dialog = std::make_unique<ParcelHandoverDialogState>();
                                 seen.watch(*dialog);
                                 runTask(dialog->startPad());
                                 EXPECT_FALSE(dialog->topazStarted());
                                 return dialog;
                             },
                             DeskIncidentsShownAs::Error, QString()},
        DeskIncidentsFailure{"incidentsLoad",
                             [](DeskIncidentsWork& t, DeskIncidentsSeen& seen) -> std::unique_ptr<PageState> {
                                 t.prefs().setString(IncidentReportService::LocalKey, u"[{"_qs);
                                 // This page tells a failed load by a notice, while the front desk
                                 // page keeps its own as an error.
                                 auto page = std::make_unique<IncidentReportsPageState>();
                                 seen.watch(*page);
                                 page->setApartmentNumber(u"4B"_qs);
                                 runTask(page->load());
                                 return page;
                             },
                             DeskIncidentsShownAs::Notice, u"The incident reports could not be read: "_qs},
        DeskIncidentsFailure{"incidentsSave",
                             [](DeskIncidentsWork& t, DeskIncidentsSeen& seen) -> std::unique_ptr<PageState> {
                                 t.env.installUnwritable();
                                 auto page = std::make_unique<IncidentReportsPageState>();
                                 seen.watch(*page);
                                 page->setApartmentNumber(u"4B"_qs);
                                 // The report has the page's own apartment, 4B, so the empty list
                                 // that follows cannot be put down to a different apartment.
                                 runTask(page->runSave(DeskIncidentsWork::incident(u"inc-1"_qs)));
                                 EXPECT_TRUE(page->shown().isEmpty());
                                 return page;
                             },
                             DeskIncidentsShownAs::Notice, u"The incident report was not saved: "_qs}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- a page closed during its work ----
// Only work that really waits can see its page close: the local stores answer at once, so the
// front desk's and the incident list's own cases need the workspace server.

struct DeskIncidentsClosed {
    // One case of a page deleted in mid-work. The start function hands the page out through its
    // reference parameter, and the test then owns and deletes it.
    const char* name;
    // Starts the page's work, which must still be running when this returns.
    std::function<QCoro::Task<void>(DeskIncidentsWork&, PageState*&)> start;
    // What the work left outside the page, read once it ended.
    std::function<void(DeskIncidentsWork&)> check;
};

struct DeskIncidentsClosedPages : DeskIncidentsWork, ::testing::WithParamInterface<DeskIncidentsClosed> {};

TEST_P(DeskIncidentsClosedPages, AClosedPageIsNotTouchedAndTheWorkStillEnds)
{
    const DeskIncidentsClosed& c = GetParam();
    DeskIncidentsSeen seen;
    PageState* page = nullptr;
    // A QCoro task runs at once up to its first real wait, so the work is already under way when
    // this returns.
    QCoro::Task<void> work = c.start(*this, page);
    ASSERT_NE(page, nullptr);
    ASSERT_FALSE(work.isReady()) << "the work must still wait when the page closes";
    // Watching starts after the work did, so the "on" of the start is not recorded and any later
    // signal would lengthen a list.
    seen.watch(*page);
    const QStringList before = seen.busy;
    // A QPointer turns null when its object is destroyed, which confirms the deletion without
    // touching the old address.
    QPointer<PageState> closed(page);
    delete page; // the page closes while its work waits
    // Resumes the coroutine with its page gone. From here it may use only what it holds itself,
    // not a member of the page.
    runTask(std::move(work));
    EXPECT_TRUE(closed.isNull());
    EXPECT_EQ(seen.busy, before);
    EXPECT_TRUE(seen.errors.isEmpty()) << seen.errors.join(u" | "_qs).toStdString();
    EXPECT_TRUE(seen.notices.isEmpty()) << seen.notices.join(u" | "_qs).toStdString();
    // A row may leave the check out, and calling an empty std::function throws.
    if (c.check)
        c.check(*this);
}

INSTANTIATE_TEST_SUITE_P(Pages, DeskIncidentsClosedPages,
                         ::testing::Values(DeskIncidentsClosed{
                             "receiptSave",
                             [](DeskIncidentsWork& t, PageState*& page) {
                                 const QString path = QDir(t.env.dir()).filePath(u"receipt.pdf"_qs);
                                 // Ownership leaves the unique_ptr here because the test deletes
                                 // the page itself.
                                 auto* dialog = t.receiptShown(path).release();
                                 page = dialog;
                                 return dialog->runSave();
                             },
                             [](DeskIncidentsWork& t) {
                                 // The save is carried through although its dialog is gone: the
                                 // file exists and begins with the PDF header.
                                 QFile file(QDir(t.env.dir()).filePath(u"receipt.pdf"_qs));
                                 ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                                 EXPECT_TRUE(file.readAll().startsWith("%PDF"));
                             }}),
                         [](const auto& info) { return std::string(info.param.name); });

// The handover dialog closed while the signature pad is still to answer its start.
TEST_F(DeskIncidentsWork, AHandoverDialogClosedWhileThePadStartsIsNotTouched)
{
    FakeSigWeb sigweb;
    prefs().setString(TopazSignaturePad::BaseUrlKey, sigweb.base().toString());
    // Held before the start, so the answer cannot arrive before the dialog is deleted.
    sigweb.hold();
    DeskIncidentsSeen seen;
    auto* dialog = new ParcelHandoverDialogState;
    seen.watch(*dialog);
    QCoro::Task<void> start = dialog->startPad();
    // Once the request is held, the coroutine is known to be waiting for its reply.
    ASSERT_TRUE(waitUntil([&] { return sigweb.held() == 1; }));
    // Here the watch came before the start, so "on" is recorded. After the deletion the list must
    // still be just that, with no "off" added.
    EXPECT_EQ(seen.busy, QStringList{u"on"_qs});
    delete dialog;
    sigweb.release();
    runTask(std::move(start));
    EXPECT_EQ(seen.busy, QStringList{u"on"_qs});
    EXPECT_TRUE(seen.errors.isEmpty());
}

} // namespace
