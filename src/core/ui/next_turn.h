#pragma once

#include "platform/lifecycle/resumer.h"

#include <coroutine>

// Awaited to go on at the next turn of the event loop. A wait on a signal (qCoro) resumes its
// coroutine inside the signal's slot, and that slot still reads the wait after the coroutine
// suspends again; code that may let the wait go at once (the chain behind it ends without a real
// suspension) keeps it and awaits this first:
//
//   auto answer = qCoro(this, &Dialog::closed);
//   const QString text = co_await answer;
//   co_await NextTurn();
//
// Brought back by the home's resumer: a wait whose home went meanwhile is not resumed.
struct NextTurn {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) const { Resumer::home().resumeLater(waiting); }
    void await_resume() const noexcept {}
};
