#include "platform/lifecycle/resumer.h"

#include "platform/environment.h"

#include <QMetaObject>
#include <QMutex>
#include <QObject>

#include <map>
#include <utility>

struct Resumer::Shared {
    QMutex mutex;
    QObject* context = nullptr; // null once the resumer is gone
};

Resumer::Resumer() : m_shared(std::make_shared<Shared>())
{
    m_shared->context = new QObject();
}

Resumer::~Resumer()
{
    QObject* context = nullptr;
    {
        const QMutexLocker locked(&m_shared->mutex);
        context = std::exchange(m_shared->context, nullptr);
    }
    // Its queued resumptions go with it.
    delete context;
}

void Resumer::Link::resumeLater(std::coroutine_handle<> waiting) const
{
    // Held while posting: the resumer cannot go between the check and the post.
    const QMutexLocker locked(&m_shared->mutex);
    if (!m_shared->context)
        return;
    QMetaObject::invokeMethod(
        m_shared->context, [waiting]() { waiting.resume(); }, Qt::QueuedConnection);
}

namespace {

// The resumer of each home, by its environment: made on first use, gone with the environment.
QMutex homesMutex;
std::map<const Environment*, std::unique_ptr<Resumer>> homes;

} // namespace

Resumer::Link Resumer::home()
{
    if (!Environment::hasCurrent()) {
        // Never destroyed: it is for work with no home, which the process's end waits for.
        static const Resumer* const process = new Resumer();
        return process->link();
    }
    const QMutexLocker locked(&homesMutex);
    std::unique_ptr<Resumer>& resumer = homes[&Environment::current()];
    if (!resumer)
        resumer = std::make_unique<Resumer>();
    return resumer->link();
}

void Resumer::homeGone(const Environment* environment)
{
    std::unique_ptr<Resumer> gone;
    const QMutexLocker locked(&homesMutex);
    const auto found = homes.find(environment);
    if (found == homes.end())
        return;
    gone = std::move(found->second);
    homes.erase(found);
}
