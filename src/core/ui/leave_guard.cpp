/*
 * Holds back an action that would lose unsaved input until the user answers a question. A leave
 * either runs its callback at once or stores it with the question, and the answer then runs or
 * drops it. A non-empty question marks the guard as busy, so one leave is pending at a time.
 */
#include "leave_guard.h"

#include "core/page_state.h"

#include <QLoggingCategory>
#include <QMetaMethod>
#include <QQmlEngine>

Q_LOGGING_CATEGORY(lcLeaveGuard, "korvalinde.leave")

LeaveGuard::LeaveGuard(QQmlEngine* engine, QObject* parent) : QObject(parent), m_engine(engine) {}

LeaveGuard* LeaveGuard::create(QQmlEngine* engine, QJSEngine*)
{
    return new LeaveGuard(engine);
}

LeaveGuard* LeaveGuard::of(QObject* object)
{
    QQmlEngine* engine = object ? qmlEngine(object) : nullptr;
    if (!engine)
        return nullptr;
    const int type = qmlTypeId("Korvalinde.Ui", 1, 0, "LeaveGuard");
    return type < 0 ? nullptr : engine->singletonInstance<LeaveGuard*>(type);
}

PageState* LeaveGuard::firstUnsaved(PageState* page) const
{
    if (page)
        return page->hasUnsavedInput() ? page : nullptr;
    for (PageState* candidate : PageState::withUnsavedInput()) {
        if (qmlEngine(candidate) == m_engine.data())
            return candidate;
    }
    return nullptr;
}

void LeaveGuard::leaveThen(PageState* page, std::function<void()> then)
{
    if (asking())
        return;
    PageState* unsaved = firstUnsaved(page);
    // Without a receiver for asked() no answer would come, and the open question would block later
    // leaves.
    if (!unsaved || !isSignalConnected(QMetaMethod::fromSignal(&LeaveGuard::asked))) {
        if (unsaved)
            qCInfo(lcLeaveGuard) << "no shell to ask; leaving" << unsaved->metaObject()->className();
        then();
        return;
    }
    // Stored before the signals go out, so a directly connected slot can already answer.
    m_then = std::move(then);
    m_question = unsaved->discardQuestion();
    emit questionChanged();
    emit asked();
}

void LeaveGuard::leave(QObject* object, const QJSValue& then)
{
    auto* page = qobject_cast<PageState*>(object);
    // The page may go while the question is open (its module closed under it): then nothing runs.
    const QPointer<PageState> target(page);
    // A null target alone could not tell a destroyed page from a leave that named none.
    const bool forPage = page != nullptr;
    leaveThen(page, [then, target, forPage]() mutable {
        if (forPage && !target)
            return;
        if (then.isCallable())
            then.call();
    });
}

bool LeaveGuard::wouldDropInput(QObject* page) const
{
    auto* state = qobject_cast<PageState*>(page);
    // Another kind of object must not pass as null, which would check the engine's pages instead.
    if (page && !state)
        return false;
    return firstUnsaved(state) != nullptr;
}

QObjectList LeaveGuard::ownedBy(QObject* owner) const
{
    return owner ? owner->children() : QObjectList();
}

void LeaveGuard::answer(bool discard)
{
    if (!asking())
        return;
    // The state is reset before the callback runs, so a leave started inside it can ask its own
    // question.
    std::function<void()> then = std::move(m_then);
    m_then = nullptr;
    m_question.clear();
    emit questionChanged();
    if (discard && then)
        then();
}
