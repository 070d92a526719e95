#pragma once

#include "core/page_state.h"
#include "platform/app_error.h"

#include <QList>
#include <QLoggingCategory>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>

Q_DECLARE_LOGGING_CATEGORY(lcPageWork)

// How a page shows the work it awaits: its busy switch, where a failure goes and in which words.
template <typename Page> struct PageWorkView {
    void (Page::*setBusy)(bool) = nullptr;                // none: the page shows no busy state
    std::function<void(Page&, const QString&)> showError; // none: the failure is only logged
    // The one sentence for a failure; errorText() unless the page words its own.
    std::function<QString(const std::exception&)> describe;
    QString otherFailure;          // the sentence for a failure that is no std::exception
    bool busyAfterSuccess = false; // the page stays busy behind what its success opens
};

enum class PageWorkOutcome {
    Done,     // the work finished; the page is still there
    Failed,   // the failure was shown and busy is off
    PageGone, // the page closed meanwhile: nothing of it was touched after the work
};

// Runs a page's awaited work: busy on, the work, then, if the page is still there, busy off (on
// every path) and a failure in the page's message as one sentence. The work must not touch the
// page after its own awaits; the caller must not touch it after PageGone. Await the result at
// once: view and work are taken by reference, and the work captures copied inputs by reference
// rather than with init-captures (g++ 12 destroys such temporaries of a coroutine twice).
template <typename Page, typename Work>
QCoro::Task<PageWorkOutcome> runPageWork(Page* page, const PageWorkView<Page>& view, const Work& work)
{
    QPointer<Page> self(page);
    if (view.setBusy)
        (page->*view.setBusy)(true);
    bool failed = false;
    QString failure;
    try {
        co_await work();
    } catch (const std::exception& error) {
        failed = true;
        failure = view.describe ? view.describe(error) : errorText(error);
        if (!view.showError)
            qCWarning(lcPageWork).noquote() << QStringLiteral("Page work failed: ") + errorText(error);
    } catch (...) {
        failed = true;
        failure = view.otherFailure;
        qCWarning(lcPageWork) << "Page work failed with an error of unknown type";
    }
    if (!self)
        co_return PageWorkOutcome::PageGone;
    if (view.setBusy && (failed || !view.busyAfterSuccess))
        (page->*view.setBusy)(false);
    if (!failed)
        co_return PageWorkOutcome::Done;
    if (view.showError)
        view.showError(*page, failure);
    co_return PageWorkOutcome::Failed;
}
