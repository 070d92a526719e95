/*
 * Runs `runPageWork` against a fake page and checks the outcome it returns together with what it
 * did to the page. Each test passes a page, a view of callbacks and a coroutine, and `runTask`
 * hands back the outcome. The callbacks end in `FakePage`, which only appends to a `Shown` owned
 * by the test, so the expectations can be read even once the page is deleted. The last test swaps
 * Qt's message handler instead, because there the failure has no page output to land in.
 */
#include "core/page_work.h"

#include "support/coro.h"

#include <QObject>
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
struct Shown {
    // One entry per call, in order, so a missing or repeated switch shows up as a different list.
    QStringList busy;
    QStringList errors;
};

class FakePage : public QObject {
public:
    explicit FakePage(Shown& shown) : m_shown(shown) {}
    void setBusy(bool busy) { m_shown.busy << (busy ? QStringLiteral("on") : QStringLiteral("off")); }
    void setError(const QString& error) { m_shown.errors << error; }

private:
    // Held by reference: the `Shown` has to outlive the page, so every test declares it first.
    Shown& m_shown;
};

// Leaves `describe` unset, so the cases using this view as it stands get the default wording, such
// as "refused" for `std::runtime_error("refused")`.
PageWorkView<FakePage> viewOf(bool busyAfterSuccess = false)
{
    PageWorkView<FakePage> view;
    view.setBusy = &FakePage::setBusy;
    view.showError = [](FakePage& page, const QString& error) { page.setError(error); };
    view.otherFailure = QStringLiteral("Something went wrong.");
    view.busyAfterSuccess = busyAfterSuccess;
    return view;
}

struct WorkCase {
    const char* name;
    std::function<void()> fail; // empty: the work succeeds
    bool busyAfterSuccess;
    PageWorkOutcome outcome;
    QStringList busy;
    QStringList errors;
};

class PageWorkTest : public ::testing::TestWithParam<WorkCase> {};

TEST_P(PageWorkTest, BusyGoesOffOnEveryPathAndAFailureBecomesOneSentence)
{
    const WorkCase& c = GetParam();
    Shown shown;
    FakePage page(shown);
    const auto outcome = runTask(runPageWork(&page, viewOf(c.busyAfterSuccess), [&]() -> QCoro::Task<void> {
        // Suspends first, so that a failure is thrown after the work has resumed and not while it
        // is being started.
        co_await QCoro::sleepFor(1ms);
        // Calling an empty `std::function` throws `std::bad_function_call`, which would turn the
        // success cases into failures.
        if (c.fail)
            c.fail();
    }));
    EXPECT_EQ(outcome, c.outcome);
    EXPECT_EQ(shown.busy, c.busy);
    EXPECT_EQ(shown.errors, c.errors);
}

const QStringList OnOff{QStringLiteral("on"), QStringLiteral("off")};

// Keeping busy applies to success alone: with the flag set, success records just "on", while a
// failure still records "on", "off". The thrown 42 has no `what()`, so the view's `otherFailure`
// sentence is expected.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageWorkTest,
    ::testing::Values(
        WorkCase{"success", {}, false, PageWorkOutcome::Done, OnOff, {}},
        WorkCase{"successThatKeepsBusy", {}, true, PageWorkOutcome::Done, {QStringLiteral("on")}, {}},
        WorkCase{"appError",
                 [] { throw AppError::network(QStringLiteral("No connection.")); },
                 false,
                 PageWorkOutcome::Failed,
                 OnOff,
                 {QStringLiteral("Exception: No connection.")}},
        WorkCase{"failureOfAPageThatKeepsBusyOnSuccess",
                 [] { throw std::runtime_error("refused"); },
                 true,
                 PageWorkOutcome::Failed,
                 OnOff,
                 {QStringLiteral("refused")}},
        WorkCase{"notAnException",
                 [] { throw 42; },
                 false,
                 PageWorkOutcome::Failed,
                 OnOff,
                 {QStringLiteral("Something went wrong.")}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PageWork, ThePageWordsItsOwnFailures)
{
    Shown shown;
    FakePage page(shown);
    auto view = viewOf();
    view.describe = [](const std::exception&) { return QStringLiteral("Invalid email or password."); };
    // The unreachable `co_return` makes this lambda a coroutine, so the exception is kept in the
    // task until it is awaited and does not escape from the call itself.
    runTask(runPageWork(&page, view, []() -> QCoro::Task<void> {
        throw AppError::generic(QStringLiteral("invalid login credentials"));
        co_return;
    }));
    EXPECT_EQ(shown.errors, QStringList{QStringLiteral("Invalid email or password.")});
}

TEST(PageWork, NothingOfAPageClosedDuringTheWorkIsTouched)
{
    for (const bool fails : {false, true}) {
        Shown shown;
        auto* page = new FakePage(shown);
        // Fires once the event loop runs, when the work is already in its 20 ms sleep: "on" has
        // been recorded, and no "off" may follow.
        QTimer::singleShot(0, page, [page] { delete page; });
        const auto outcome = runTask(runPageWork(page, viewOf(), [fails]() -> QCoro::Task<void> {
            co_await QCoro::sleepFor(20ms);
            if (fails)
                throw std::runtime_error("late failure");
        }));
        EXPECT_EQ(outcome, PageWorkOutcome::PageGone);
        EXPECT_EQ(shown.busy, QStringList{QStringLiteral("on")}) << "fails: " << fails;
        EXPECT_TRUE(shown.errors.isEmpty());
    }
}

// A catch-all never swallows a failure without a word.
TEST(PageWork, AFailureNobodyShowsIsLogged)
{
    // Static because a message handler is a plain function pointer and its lambda cannot capture;
    // cleared below since it survives a repeated run.
    static QStringList logged;
    logged.clear();
    const auto previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& text) {
            logged << QString::fromLatin1(context.category) + QStringLiteral(": ") + text;
        });
    Shown shown;
    FakePage page(shown);
    PageWorkView<FakePage> quiet; // no busy state, no message
    runTask(runPageWork(&page, quiet, []() -> QCoro::Task<void> {
        throw std::runtime_error("database busy");
        co_return;
    }));
    runTask(runPageWork(&page, quiet, []() -> QCoro::Task<void> {
        throw 7;
        co_return;
    }));
    // Restored before the checks, so a failed assertion cannot leave the handler installed for
    // later tests.
    qInstallMessageHandler(previous);
    ASSERT_EQ(logged.size(), 2) << logged.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(logged[0], QStringLiteral("korvalinde.page: Page work failed: database busy"));
    EXPECT_TRUE(logged[1].startsWith(QStringLiteral("korvalinde.page: "))) << logged[1].toStdString();
}

} // namespace
