/*
 * Stores secrets either in a plain hash or in the system keychain through one-shot QtKeychain
 * jobs. The keychain store records each write and removal in memory before it starts the job, and
 * read consults those records first. So within the process the latest change holds even when the
 * keychain fails or is slow.
 */
#include "platform/backend/secret_store.h"

#include <qt6keychain/keychain.h>

#include <qcoro/qcorosignal.h>

#include <chrono>

namespace {

// A keychain that does not answer within this time counts as absent.
constexpr std::chrono::seconds kKeychainTimeout{5};

// Deletes through the event loop, since the coroutine can resume inside the job's own finished
// signal, where the job is still in use.
struct JobDeleter {
    void operator()(QKeychain::Job* job) const { job->deleteLater(); }
};

template <typename JobT> std::unique_ptr<JobT, JobDeleter> makeJob(const QString& service, const QString& key)
{
    std::unique_ptr<JobT, JobDeleter> job(new JobT(service));
    // The unique_ptr owns the job; with auto-delete on, the job would also delete itself after
    // finishing.
    job->setAutoDelete(false);
    job->setKey(key);
    return job;
}

// Runs the job; true when it finished without error.
QCoro::Task<bool> runJob(QKeychain::Job* job)
{
    job->start();
    const auto done = co_await qCoro(job, &QKeychain::Job::finished, kKeychainTimeout);
    co_return done.has_value() && job->error() == QKeychain::NoError;
}

} // namespace

QCoro::Task<std::optional<QString>> InMemorySecretStore::read(QString key)
{
    std::optional<QString> value;
    if (m_values.contains(key))
        value = m_values.value(key);
    co_return value;
}

QCoro::Task<bool> InMemorySecretStore::write(QString key, QString value)
{
    m_values.insert(key, value);
    co_return true;
}

QCoro::Task<void> InMemorySecretStore::remove(QString key)
{
    m_values.remove(key);
    co_return;
}

KeychainSecretStore::KeychainSecretStore(QString service) : m_service(std::move(service)) {}

QCoro::Task<std::optional<QString>> KeychainSecretStore::read(QString key)
{
    if (m_memory.contains(key))
        co_return m_memory.value(key);
    // Checked before the keychain, which may still hold the entry if the delete job failed or has
    // not finished.
    if (m_removed.contains(key))
        co_return std::nullopt;
    auto job = makeJob<QKeychain::ReadPasswordJob>(m_service, key);
    if (!co_await runJob(job.get()))
        co_return std::nullopt; // no keychain, nothing kept, or an error: all mean nothing kept
    co_return job->textData();
}

QCoro::Task<bool> KeychainSecretStore::write(QString key, QString value)
{
    // Recorded before the wait, so a read in the meantime gets the new value. A false result
    // therefore means only that the keychain did not keep it.
    m_memory.insert(key, value);
    m_removed.remove(key);
    auto job = makeJob<QKeychain::WritePasswordJob>(m_service, key);
    job->setTextData(value);
    const bool kept = co_await runJob(job.get());
    co_return kept;
}

QCoro::Task<void> KeychainSecretStore::remove(QString key)
{
    m_memory.remove(key);
    m_removed.insert(key, true);
    auto job = makeJob<QKeychain::DeletePasswordJob>(m_service, key);
    co_await runJob(job.get());
}
