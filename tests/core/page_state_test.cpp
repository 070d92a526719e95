#include "core/page_state.h"

#include "core/app_context.h"
#include "core/front_desk/parcel_handover_service.h"
#include "core/localization/app_locale_controller.h"
#include "core/localization/app_strings.h"

#include "support/coro.h"
#include "support/fake_file_picker.h"
#include "support/manual_timers.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {

// What a page showed, kept outside the page so that it can be read after the page is gone.
struct Seen {
    QStringList busy;
    // Takes an entry for each errorChanged, so a cleared error shows as an empty string.
    QStringList errors;
    QStringList notices;
    // Runs parallel to notices: entry i is the time in milliseconds that came with notice i.
    QList<int> noticeMs;
};

class Page : public PageState {
public:
    // Seen is held by reference and must outlive the page. The connections use the page as their
    // context, so they end with it.
    explicit Page(Seen& seen) : m_seen(seen)
    {
        // The state is read when the signal arrives, so a needless signal shows as a repeated
        // entry in the list.
        connect(this, &PageState::busyChanged, this,
                [this] { m_seen.busy << (busy() ? u"on"_qs : u"off"_qs); });
        connect(this, &PageState::errorChanged, this, [this] { m_seen.errors << error(); });
        connect(this, &PageState::notice, this, [this](const QString& text, int ms) {
            m_seen.notices << text;
            m_seen.noticeMs << ms;
        });
    }

    // fn is held by reference in the coroutine. A lambda written inside runTask(...) lives to the
    // end of that full expression, and so for the whole run.
    template <typename Fn> QCoro::Task<bool> run(const Fn& fn, PageWork how = {})
    {
        co_return co_await work(fn, how);
    }
    // The build callable makes the document's bytes. In the saved text "%1" takes the path
    // written, in the failed text the reason.
    template <typename Build>
    QCoro::Task<std::optional<QString>> pdf(const Build& build, const char* saved = "PDF saved: %1")
    {
        // Texts made at run time, as a page's translated ones are: they own their memory. Named
        // before the co_await, as g++ 12 wants.
        PdfSave words{.title = QString::fromUtf8("Save report"),
                      .suggestedName = QString::fromUtf8("Report.pdf"),
                      .saved = QString::fromUtf8(saved),
                      .failed = QString::fromUtf8("PDF could not be saved: %1")};
        co_return co_await savePdf(std::move(words), build);
    }
    // Gives neither a saved nor a failed text, and failedAsError sends a failure to the page's
    // error text instead of a notice.
    template <typename Build> QCoro::Task<std::optional<QString>> pdfInline(const Build& build)
    {
        PdfSave words{.title = u"Save report"_qs, .suggestedName = u"Report.pdf"_qs, .failedAsError = true};
        co_return co_await savePdf(std::move(words), build);
    }
    void release() { releaseBusy(); }
    void tell(const QString& text) { showNotice(text); }
    void showError(const QString& text) { setError(text); }
    // -1 stands for a read that failed. An empty optional means that the page was gone before the
    // read ended, so a caller can tell the two apart.
    template <typename Fn> QCoro::Task<std::optional<int>> read(const Fn& fn, bool busy)
    {
        co_return co_await readOr(-1, fn, busy);
    }

private:
    Seen& m_seen;
};

// One way for work to end, with all it should leave behind. The lists are compared whole, so one
// signal too many fails a row just as a missing one does.
struct WorkCase {
    const char* name;
    std::function<void()> fail; // empty: the work succeeds
    PageWork how;
    bool result;
    QStringList busy;
    QStringList errors;
    QStringList notices;
};

class PageStateWork : public ::testing::TestWithParam<WorkCase> {};

TEST_P(PageStateWork, BusyGoesOffOnEveryPathAndAFailureBecomesOneSentence)
{
    const WorkCase& c = GetParam();
    Seen seen;
    Page page(seen);
    const bool result = runTask(page.run(
        [&]() -> QCoro::Task<void> {
            // Suspends once, so that a failure comes out of a resumed coroutine and not straight
            // from the first call.
            co_await QCoro::sleepFor(1ms);
            // Calling an empty std::function would itself throw std::bad_function_call and turn
            // the success rows into failures.
            if (c.fail)
                c.fail();
        },
        c.how));
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(seen.busy, c.busy);
    EXPECT_EQ(seen.errors, c.errors);
    EXPECT_EQ(seen.notices, c.notices);
}

const QStringList OnOff{u"on"_qs, u"off"_qs};

// keepBusy holds for success alone: the row that throws "refused" still goes on and off. An
// AppError shows with its kind word ("Exception: No connection."), a runtime_error with its bare
// text. A thrown 42 is no std::exception and has no text to read, so the general sentence stands
// in. failure wraps the text at "%1", while describe replaces it altogether.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageStateWork,
    ::testing::Values(
        WorkCase{"success", {}, {}, true, OnOff, {}, {}},
        WorkCase{"successThatKeepsBusy", {}, {.keepBusy = true}, true, {u"on"_qs}, {}, {}},
        WorkCase{"appError",
                 [] { throw AppError::network(u"No connection."_qs); },
                 {},
                 false,
                 OnOff,
                 {u"Exception: No connection."_qs},
                 {}},
        WorkCase{"failureOfWorkThatKeepsBusyOnSuccess",
                 [] { throw std::runtime_error("refused"); },
                 {.keepBusy = true},
                 false,
                 OnOff,
                 {u"refused"_qs},
                 {}},
        WorkCase{"notAnException", [] { throw 42; }, {}, false, OnOff, {PageState::UnknownFailure}, {}},
        WorkCase{"sentenceAroundTheFailure",
                 [] { throw std::runtime_error("disk full"); },
                 {.failure = u"The list could not be saved: %1"_qs},
                 false,
                 OnOff,
                 {u"The list could not be saved: disk full"_qs},
                 {}},
        WorkCase{"failureAsNoticeWithoutBusy",
                 [] { throw std::runtime_error("offline"); },
                 {.busy = false, .asNotice = true},
                 false,
                 {},
                 {},
                 {u"offline"_qs}},
        WorkCase{"ownWords",
                 [] { throw AppError::generic(u"invalid login credentials"_qs); },
                 {.describe = [](const std::exception&) { return u"Invalid email or password."_qs; }},
                 false,
                 OnOff,
                 {u"Invalid email or password."_qs},
                 {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PageState, ANewAttemptClearsTheLastErrorAndKeptBusyEndsWhenReleased)
{
    Seen seen;
    Page page(seen);
    runTask(page.run([]() -> QCoro::Task<void> {
        // The co_return after the throw is never reached but makes the lambda a coroutine. Without
        // it the exception would leave the call itself instead of being held in the task.
        throw std::runtime_error("first");
        co_return;
    }));
    ASSERT_EQ(page.error(), u"first"_qs);
    EXPECT_TRUE(runTask(page.run([]() -> QCoro::Task<void> { co_return; }, {.keepBusy = true})));
    EXPECT_TRUE(page.error().isEmpty());
    EXPECT_TRUE(page.busy());
    page.release();
    EXPECT_FALSE(page.busy());
}

TEST(PageState, AWorkThatKeepsTheErrorLeavesItUntilItFailsItself)
{
    Seen seen;
    Page page(seen);
    const auto failing = []() -> QCoro::Task<void> {
        co_await QCoro::sleepFor(1ms);
        throw std::runtime_error("offline");
    };
    // The error is empty at this point, so clearing it at the start sends no signal and the list
    // begins with the failure.
    runTask(page.run(failing));
    EXPECT_TRUE(runTask(page.run([]() -> QCoro::Task<void> { co_return; }, {.keepError = true})));
    EXPECT_EQ(page.error(), u"offline"_qs);
    // The same text is still shown, so setting it again brings no second entry.
    runTask(page.run(failing, {.keepError = true}));
    EXPECT_EQ(seen.errors, QStringList{u"offline"_qs}); // shown once, never cleared in between
}

TEST(PageState, AWorksOwnFlagIsOnWhileItRunsAndLeftAloneOnceThePageIsGone)
{
    for (const bool fails : {false, true}) {
        Seen seen;
        QStringList flags;
        Page page(seen);
        runTask(page.run(
            [fails]() -> QCoro::Task<void> {
                co_await QCoro::sleepFor(1ms);
                if (fails)
                    throw std::runtime_error("refused");
            },
            {.busy = false, .flag = [&flags](bool on) { flags << (on ? u"on"_qs : u"off"_qs); }}));
        // The flag goes off after a failure as well, while busy = false keeps the page's own busy
        // state out of it.
        EXPECT_EQ(flags, OnOff) << "fails: " << fails;
        EXPECT_TRUE(seen.busy.isEmpty());
    }
    Seen seen;
    QStringList flags;
    auto* page = new Page(seen);
    // Fires once the event loop turns. By then the work has put its flag on and waits in its 20 ms
    // sleep, so the page is deleted under it.
    QTimer::singleShot(0, page, [page] { delete page; });
    runTask(page->run([]() -> QCoro::Task<void> { co_await QCoro::sleepFor(20ms); },
                      {.flag = [&flags](bool on) { flags << (on ? u"on"_qs : u"off"_qs); }}));
    // No "off" follows. What the flag callback writes to may have died with the page.
    EXPECT_EQ(flags, QStringList{u"on"_qs});
}

TEST(PageState, TwoWorksAtOnceKeepThePageBusyUntilBothEnd)
{
    Seen seen;
    Page page(seen);
    bool shortDone = false;
    // The slow work ends when the test says so, never by a clock that a loaded machine can outrun.
    // Awaited through QCoro's timer, not its signal wrapper: QTimer::timeout's private-signal
    // argument reaches that wrapper as a null reference, which the undefined-behaviour checker reports.
    QTimer gate;
    gate.setSingleShot(true);
    gate.start(std::chrono::hours(1));
    // QCoro starts a task at once and runs it up to its first wait, so the page is already busy
    // when the second work begins.
    auto slow = page.run([&gate]() -> QCoro::Task<void> { co_await qCoro(gate).waitForTimeout(); });
    runTask(page.run([&]() -> QCoro::Task<void> {
        co_await QCoro::sleepFor(1ms);
        shortDone = true;
    }));
    EXPECT_TRUE(shortDone);
    EXPECT_TRUE(page.busy());
    // Restarts the same timer with no delay, so the slow work's wait ends as soon as the event
    // loop runs.
    gate.start(0);
    runTask(std::move(slow));
    EXPECT_FALSE(page.busy());
    // One "on" and one "off" for two works: the second starts and ends within the first and
    // changes nothing that is shown.
    EXPECT_EQ(seen.busy, OnOff);
}

TEST(PageState, NothingOfAPageClosedDuringTheWorkIsTouched)
{
    for (const bool fails : {false, true}) {
        Seen seen;
        QStringList ended;
        auto* page = new Page(seen);
        QTimer::singleShot(0, page, [page] { delete page; });
        const bool result = runTask(page->run(
            [fails]() -> QCoro::Task<void> {
                co_await QCoro::sleepFor(20ms);
                if (fails)
                    throw std::runtime_error("late failure");
            },
            {.ended = [&](bool) { ended << u"ended"_qs; }}));
        // False even for the work that succeeded. A caller may go on using the page after true, so
        // a page that is gone must not give it.
        EXPECT_FALSE(result);
        EXPECT_EQ(seen.busy, QStringList{u"on"_qs}) << "fails: " << fails;
        EXPECT_TRUE(seen.errors.isEmpty());
        EXPECT_TRUE(ended.isEmpty());
    }
}

TEST(PageState, WhatEndsTheWorkRunsOnEveryPathAfterBusyAndBeforeTheFailure)
{
    for (const bool fails : {false, true}) {
        Seen seen;
        Page page(seen);
        runTask(page.run(
            [fails]() -> QCoro::Task<void> {
                co_await QCoro::sleepFor(1ms);
                if (fails)
                    throw std::runtime_error("refused");
            },
            {.ended = [&](bool done) {
                // Writes into the same lists as the signals to fix its own place among them. With
                // a failure busy reads on, off, "ended failed", and errors reads empty, then
                // "refused": the error was not yet set when this ran.
                seen.busy << (done ? u"ended done"_qs : u"ended failed"_qs);
                seen.errors << page.error();
            }}));
        EXPECT_EQ(seen.busy,
                  (QStringList{u"on"_qs, u"off"_qs, fails ? u"ended failed"_qs : u"ended done"_qs}));
        EXPECT_EQ(seen.errors, fails ? (QStringList{QString(), u"refused"_qs}) : QStringList{QString()});
    }
}

TEST(PageState, EveryFailureIsLogged)
{
    // A message handler is a plain function pointer, so the lambda can capture nothing and needs a
    // static list. It is cleared first because it outlives a run of the test.
    static QStringList logged;
    logged.clear();
    const auto previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& text) {
            logged << QString::fromLatin1(context.category) + u": "_qs + text;
        });
    Seen seen;
    Page page(seen);
    runTask(page.run([]() -> QCoro::Task<void> {
        throw std::runtime_error("database busy");
        co_return;
    }));
    // Put back before the first ASSERT, which returns at once when it fails and would leave the
    // test's handler installed.
    qInstallMessageHandler(previous);
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].startsWith(u"korvalinde.page: "_qs)) << logged[0].toStdString();
    EXPECT_TRUE(logged[0].endsWith(u"database busy"_qs)) << logged[0].toStdString();
}

// With Spanish chosen a service's English failure shows in Spanish wherever the page shows it (its
// error text, a notice inside the page's own sentence, a dialog setting its error itself), while the
// log keeps the English.
TEST(PageState, AFailureShowsInTheLanguageInUseAndIsLoggedInEnglish)
{
    TestEnv env;
    runTask(AppContext::current().locale().setLanguage(u"es"_qs));
    static QStringList logged;
    logged.clear();
    const auto previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { logged << text; });
    Seen seen;
    Page page(seen);
    runTask(page.run([]() -> QCoro::Task<void> {
        throw AppError::state(ParcelHandoverService::NotConnectedMessage);
        co_return;
    }));
    const PageWork asNotice{.busy = false, .asNotice = true, .failure = u"No se pudo guardar: %1"_qs};
    runTask(page.run(
        []() -> QCoro::Task<void> {
            throw AppError::generic(u"Resident record was not found."_qs);
            co_return;
        },
        asNotice));
    qInstallMessageHandler(previous);
    // Comes after the handler is put back, so the two log entries counted below stem from the two
    // works alone.
    page.showError(AppError::state(u"Please sign on the Topaz pad first."_qs).text());

    const QString receipt =
        u"Estado no válido: Conéctese a la cuenta en la nube de su empresa para guardar un recibo firmado."_qs;
    // No empty entry lies between the two: the work that reports by notice left the error shown
    // before it in place.
    EXPECT_EQ(seen.errors, (QStringList{receipt, u"Estado no válido: Firme primero en el panel Topaz."_qs}));
    EXPECT_EQ(seen.notices, QStringList{u"No se pudo guardar: No se encontró el registro del residente."_qs});
    ASSERT_EQ(logged.size(), 2);
    // The log holds the sentence as it was raised, kind word included, although the page showed it
    // in Spanish.
    EXPECT_TRUE(
        logged[0].endsWith(u"Bad state: Connect to your company cloud account to save a signed receipt."_qs))
        << logged[0].toStdString();
    EXPECT_TRUE(logged[1].endsWith(u"Exception: Resident record was not found."_qs))
        << logged[1].toStdString();
    runTask(AppContext::current().locale().setLanguage(u"en"_qs));
}

// A language chosen while the page is shown reads its error again in that language at once, whether
// the error came as a service's English or as a sentence the page took in the language then in use.
TEST(PageState, ALanguageChosenLaterReadsTheErrorAgainInThatLanguage)
{
    TestEnv env;
    AppLocaleController& language = AppContext::current().locale();
    Seen seen;
    Page page(seen);
    const QString english = AppError::state(ParcelHandoverService::NotConnectedMessage).text();
    page.showError(english);
    runTask(language.setLanguage(u"es"_qs));
    const QString spanish =
        u"Estado no válido: Conéctese a la cuenta en la nube de su empresa para guardar un recibo firmado."_qs;
    EXPECT_EQ(page.error(), spanish);
    runTask(language.setLanguage(u"en"_qs));
    EXPECT_EQ(page.error(), english);
    // Each change of language sends one errorChanged, and the way back to English gives the first
    // sentence again, "Bad state: " included.
    EXPECT_EQ(seen.errors, (QStringList{english, spanish, english}));

    // Taken in Spanish, read in English.
    runTask(language.setLanguage(u"es"_qs));
    page.showError(stringsOf().failSomethingWrong());
    EXPECT_EQ(page.error(), u"Algo salió mal."_qs);
    runTask(language.setLanguage(u"en"_qs));
    EXPECT_EQ(page.error(), u"Something went wrong."_qs);
    // Showing an error and reading it again in another language does not count as input.
    EXPECT_FALSE(page.hasUnsavedInput());
}

// ---- reads with a stand-in ----

TEST(PageState, AFailedReadGivesTheStandInQuietlyAndBusyEndsEitherWay)
{
    for (const bool fails : {false, true}) {
        Seen seen;
        Page page(seen);
        const std::optional<int> value = runTask(page.read(
            [fails]() -> QCoro::Task<int> {
                co_await QCoro::sleepFor(1ms);
                if (fails)
                    throw AppError::generic(u"store locked"_qs);
                co_return 7;
            },
            true));
        EXPECT_EQ(value, fails ? -1 : 7) << "fails: " << fails;
        EXPECT_EQ(seen.busy, OnOff);
        // The failure reaches neither the error text nor a notice. The -1 is all that tells the
        // caller.
        EXPECT_TRUE(seen.errors.isEmpty());
        EXPECT_TRUE(seen.notices.isEmpty());
    }
}

TEST(PageState, AReadThatEndsAfterThePageClosedGivesNothing)
{
    for (const bool fails : {false, true}) {
        Seen seen;
        auto* page = new Page(seen);
        QTimer::singleShot(0, page, [page] { delete page; });
        const std::optional<int> value = runTask(page->read(
            [fails]() -> QCoro::Task<int> {
                co_await QCoro::sleepFor(20ms);
                if (fails)
                    throw std::runtime_error("late failure");
                co_return 7;
            },
            false));
        EXPECT_FALSE(value.has_value()) << "fails: " << fails;
        EXPECT_TRUE(seen.busy.isEmpty());
    }
}

// ---- the shown data and the choice ----

// A page holding the rows its reads brought for the choice shown (a building, a week).
class ChoicePage : public Page {
public:
    using Page::Page;
    QStringList rows;

    void choose() { choiceChanged(); }
    // Takes its rows by value, as a coroutine keeps a copy of such a parameter across its waits,
    // while a reference could outlive the caller's list.
    QCoro::Task<bool> readRows(QStringList brought, bool fails)
    {
        const auto reading = [fails]() -> QCoro::Task<void> {
            if (fails)
                throw std::runtime_error("read failed");
            co_return;
        };
        // A successful read marked this way makes shownHolds() true for the choice now in force.
        const PageWork how{.newest = true};
        const bool done = co_await run(reading, how);
        // A failed read leaves the rows alone here. Whether they may stay depends on the choice
        // they were read for, which the base class settles through dropShown().
        if (done)
            rows = brought;
        co_return done;
    }

protected:
    // Empties rows left from an earlier choice. A failed refresh of the same choice must not end
    // here, or T1 and T2 would be lost in the test below.
    void dropShown() override { rows.clear(); }
};

TEST(PageState, TheShownDataBelongsToTheChoiceItWasReadFor)
{
    Seen seen;
    ChoicePage page(seen);
    int told = 0;
    QObject::connect(&page, &PageState::shownHoldsChanged, [&] { ++told; });
    EXPECT_FALSE(page.shownHolds()) << "nothing read yet";
    ASSERT_TRUE(runTask(page.readRows({u"T1"_qs, u"T2"_qs}, false)));
    EXPECT_TRUE(page.shownHolds());

    // A failed refresh of the same choice keeps its rows.
    EXPECT_FALSE(runTask(page.readRows({}, true)));
    EXPECT_TRUE(page.shownHolds());
    EXPECT_EQ(page.rows, (QStringList{u"T1"_qs, u"T2"_qs}));

    // Another choice: the rows are not its own until a read of it succeeds; a failed read of it
    // drops them and tells the failure.
    page.choose();
    EXPECT_FALSE(page.shownHolds());
    EXPECT_FALSE(runTask(page.readRows({}, true)));
    EXPECT_FALSE(page.shownHolds());
    EXPECT_TRUE(page.rows.isEmpty());
    EXPECT_EQ(page.error(), u"read failed"_qs);
    ASSERT_TRUE(runTask(page.readRows({u"A1"_qs}, false)));
    EXPECT_TRUE(page.shownHolds());
    EXPECT_EQ(page.rows, QStringList{u"A1"_qs});
    // On with the first read, off with the new choice, on again with A1. The two failed reads
    // change nothing and send nothing.
    EXPECT_EQ(told, 3);
}

// ---- save as PDF ----

class SavePdf : public ::testing::Test {
protected:
    // Hands the fake to the environment, which owns it from then on. The reference is taken before
    // the move and holds until another picker replaces this one. nullopt as the answer plays a
    // user who cancels.
    FakeFilePicker& picker(std::optional<QString> answer)
    {
        auto owned = std::make_unique<FakeFilePicker>(std::move(answer));
        FakeFilePicker& fake = *owned;
        env.env().setFilePicker(std::move(owned));
        return fake;
    }
    // Only the opening bytes matter to these tests; this is not a complete document.
    static QCoro::Task<QByteArray> document() { co_return QByteArray("%PDF-1.4 test"); }

    TestEnv env;
    Seen seen;
};

TEST_F(SavePdf, WritesWhereTheUserChoseAndSaysSo)
{
    const QString path = QDir(env.dir()).filePath(u"out.pdf"_qs);
    FakeFilePicker& fake = picker(path);
    Page page(seen);
    const auto written = runTask(page.pdf([] { return document(); }));
    // The path comes back with the platform's own separators, so the expected one is converted
    // before comparing.
    ASSERT_EQ(written, QDir::toNativeSeparators(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("%PDF-"));
    ASSERT_EQ(fake.saveRequests().size(), 1);
    EXPECT_EQ(fake.saveRequests()[0].suggestedName, u"Report.pdf"_qs);
    EXPECT_EQ(fake.saveRequests()[0].extensions, QStringList{u"pdf"_qs});
    EXPECT_EQ(seen.notices, QStringList{u"PDF saved: "_qs + QDir::toNativeSeparators(path)});
    EXPECT_EQ(seen.busy, OnOff);
}

// A chosen file that cannot be written (here a folder of that name) is saved once more beside it
// under "_2.pdf", and the notice names that file, unless the page's sentence names the path itself.
TEST_F(SavePdf, ASaveUnderAnotherNameSaysWhichFile)
{
    const QString path = QDir(env.dir()).filePath(u"out.pdf"_qs);
    // A folder in the way blocks the write for any account, whereas a read-only file could still
    // be written by an administrator.
    ASSERT_TRUE(QDir().mkpath(path));
    const QString second = QDir::toNativeSeparators(QDir(env.dir()).filePath(u"out_2.pdf"_qs));
    const QString why = u"It was saved as out_2.pdf, since the file chosen could not be written."_qs;
    const struct {
        const char* saved;
        const char* ownNotice; // the page's own word once the save returned
        QStringList notices;
    } cases[] = {
        {"Report saved as PDF.", nullptr, {u"Report saved as PDF. "_qs + why}},
        {"", nullptr, {why}},
        {"", "Report saved as PDF.", {why, u"Report saved as PDF. "_qs + why}},
        {"PDF saved: %1", nullptr, {u"PDF saved: "_qs + second}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved);
        picker(path);
        Seen told;
        Page page(told);
        // Nothing removes out_2.pdf between the rows, so from the second row on this also shows
        // that it is written over and no third name is tried.
        EXPECT_EQ(runTask(page.pdf([] { return document(); }, c.saved)), second);
        // The reason is kept for the page's next notice: after an empty saved text it is shown
        // alone, then once more behind "Report saved as PDF.".
        if (c.ownNotice)
            page.tell(QString::fromUtf8(c.ownNotice));
        EXPECT_TRUE(QFile::exists(second));
        EXPECT_EQ(told.notices, c.notices);
    }
}

// A document whose making runs a second shows its progress (with a ring, until it ends) before the
// save dialog asks; a quick stretch shows none.
TEST_F(SavePdf, MakingADocumentThatTakesASecondShowsProgressUntilItIsMade)
{
    auto owned = std::make_unique<ManualTimerFactory>();
    ManualTimerFactory& timers = *owned;
    // Put in before the save starts, so that its progress timer runs on the test's clock and no
    // real second has to pass.
    env.env().setTimers(std::move(owned));
    const QString path = QDir(env.dir()).filePath(u"out.pdf"_qs);
    FakeFilePicker& fake = picker(path);
    Page page(seen);
    // Starts at -1, so that the 0 expected below also proves that the document was being made when
    // it was read.
    int asked = -1;
    const auto written = runTask(page.pdf([&]() -> QCoro::Task<QByteArray> {
        timers.advance(PageState::SaveProgressAfter - 1ms);
        // EXPECT rather than ASSERT, whose plain return does not compile inside a coroutine. The
        // clock stands 1 ms short of the limit, and the next step reaches it exactly.
        EXPECT_TRUE(seen.notices.isEmpty());
        timers.advance(1ms);
        asked = int(fake.saveRequests().size());
        co_return QByteArray("%PDF-1.4 test");
    }));
    ASSERT_EQ(written, QDir::toNativeSeparators(path));
    EXPECT_EQ(asked, 0);
    // The empty notice with a time of 0 takes the progress down before the result is told.
    EXPECT_EQ(seen.notices, (QStringList{u"Preparing the document…"_qs, QString(),
                                         u"PDF saved: "_qs + QDir::toNativeSeparators(path)}));
    EXPECT_EQ(seen.noticeMs, (QList<int>{PageState::ProgressNoticeMs, 0, PageState::NoticeMs}));
    EXPECT_EQ(timers.activeCount(), 0);
}

TEST_F(SavePdf, ACancelledOrEmptyAnswerWritesNothingAndSaysNothing)
{
    // A cancelled dialog and an answer of blanks alone count the same: no path, no notice and no
    // error, though busy still goes on and off.
    for (const std::optional<QString>& answer :
         {std::optional<QString>(), std::optional<QString>(u"  "_qs)}) {
        picker(answer);
        Seen quiet;
        Page page(quiet);
        EXPECT_FALSE(runTask(page.pdf([] { return document(); })).has_value());
        EXPECT_TRUE(quiet.notices.isEmpty());
        EXPECT_TRUE(quiet.errors.isEmpty());
        EXPECT_EQ(quiet.busy, OnOff);
    }
    EXPECT_TRUE(QDir(env.dir()).entryList({u"*.pdf"_qs}, QDir::Files).isEmpty());
}

TEST_F(SavePdf, AFailedWriteLeavesNoFileAndIsTold)
{
    // A folder that does not exist: neither the chosen file nor its second attempt can be made.
    const QString path = QDir(env.dir()).filePath(u"missing/out.pdf"_qs);
    picker(path);
    Page page(seen);
    EXPECT_FALSE(runTask(page.pdf([] { return document(); })).has_value());
    EXPECT_FALSE(QFile::exists(path));
    // Both attempts fail, yet the user gets one notice for the whole save.
    ASSERT_EQ(seen.notices.size(), 1);
    EXPECT_TRUE(seen.notices[0].startsWith(u"PDF could not be saved: "_qs)) << seen.notices[0].toStdString();
    EXPECT_FALSE(page.busy());
}

TEST_F(SavePdf, ADocumentThatCannotBeMadeAsksNothing)
{
    FakeFilePicker& fake = picker(QDir(env.dir()).filePath(u"out.pdf"_qs));
    Page page(seen);
    EXPECT_FALSE(runTask(page.pdf([]() -> QCoro::Task<QByteArray> {
                     throw AppError::generic(u"The photos could not be read."_qs);
                     co_return QByteArray();
                 })).has_value());
    // The document is made before the user is asked for a place, so a failure in making it opens
    // no dialog.
    EXPECT_TRUE(fake.saveRequests().isEmpty());
    EXPECT_EQ(seen.notices,
              QStringList{u"PDF could not be saved: Exception: The photos could not be read."_qs});
}

TEST_F(SavePdf, AFailureMeantForTheErrorTextGoesThereAndKeepsNoNotice)
{
    picker(QDir(env.dir()).filePath(u"missing/out.pdf"_qs));
    Page page(seen);
    const auto written = runTask(page.pdfInline([] { return document(); }));
    EXPECT_FALSE(written.has_value());
    EXPECT_TRUE(seen.notices.isEmpty());
    ASSERT_EQ(seen.errors.size(), 1);
    // The wording is left open, as pdfInline() sets no sentence of its own for a failure.
    EXPECT_FALSE(seen.errors[0].isEmpty());
    EXPECT_EQ(seen.busy, OnOff);
}

} // namespace
