/*
 * Keeps the parked records as one JSON object of id to reason, read and rewritten whole on each
 * change, and sorts the failures of cloud writes. The three free functions take a captured
 * exception and rethrow it locally to branch on its type: whether to retry, whether an answer came
 * back, and what text to show.
 */
#include "core/store/parked_records.h"

#include "core/app_error.h"
#include "platform/backend/backend_error.h"
#include "platform/environment.h"
#include "platform/prefs/preferences_store.h"

#include <QJsonDocument>
#include <QJsonObject>

ParkedRecords::ParkedRecords(QString key, QString unwritable)
    : m_key(std::move(key)), m_unwritable(std::move(unwritable))
{
}

QMap<QString, QString> ParkedRecords::all() const
{
    QMap<QString, QString> parked;
    const QJsonObject stored =
        QJsonDocument::fromJson(Environment::current().prefs().stringOr(m_key).toUtf8()).object();
    for (auto it = stored.begin(); it != stored.end(); ++it)
        parked.insert(it.key(), it.value().toString());
    return parked;
}

void ParkedRecords::park(const QString& id, const QString& reason)
{
    QMap<QString, QString> parked = all();
    parked.insert(id, reason);
    store(parked);
}

void ParkedRecords::release(const QString& id)
{
    QMap<QString, QString> parked = all();
    if (parked.remove(id) > 0)
        store(parked);
}

void ParkedRecords::settle(const QStringList& released, const QMap<QString, QString>& parked)
{
    QMap<QString, QString> all = this->all();
    bool changed = false;
    // remove() stands left of the || so that it runs for each id; the other way round, the first
    // hit would skip the rest.
    for (const QString& id : released)
        changed = all.remove(id) > 0 || changed;
    // Parking comes after releasing, so an id in both arguments ends up parked.
    for (auto it = parked.begin(); it != parked.end(); ++it) {
        // value() gives an empty string for an absent id, so contains() is needed to add a record
        // whose reason is itself empty.
        if (all.value(it.key()) != it.value() || !all.contains(it.key())) {
            all.insert(it.key(), it.value());
            changed = true;
        }
    }
    if (changed)
        store(all);
}

void ParkedRecords::store(const QMap<QString, QString>& parked)
{
    QJsonObject object;
    for (auto it = parked.begin(); it != parked.end(); ++it)
        object.insert(it.key(), it.value());
    const QString text = parked.isEmpty()
                             ? QString()
                             : QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    if (!Environment::current().prefs().setString(m_key, text))
        throw AppError::generic(m_unwritable);
}

// The pointer must hold an exception, as must those given to the two functions below: rethrowing a
// null one is undefined.
bool retryCanCure(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const BackendError& error) {
        const int status = error.status;
        // For example, 503 and 429 are retried, while 404 and 422 are final. A status below 400
        // that still arrived as an error also counts as curable.
        return status == 0 || status >= 500 || status == 401 || status == 403 || status == 408 ||
               status == 409 || status == 429 || status < 400;
    } catch (const AppError& error) {
        // Of the program's own errors, only the Format kind is final.
        return error.kind() != AppError::Kind::Format;
    } catch (...) {
        // An unknown kind of failure is retried rather than held against the record.
        return true;
    }
}

bool failureWasAnswered(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const BackendError& error) {
        // Only a BackendError can mean that no answer came; any other exception counts as
        // answered.
        return !error.isNetworkFailure() && error.status != 0;
    } catch (...) {
        return true;
    }
}

QString refusalReason(std::exception_ptr failure)
{
    QString reason;
    try {
        std::rethrow_exception(failure);
    } catch (const BackendError& error) {
        reason = error.message.trimmed();
        // An empty message with status 413 becomes "The cloud refused it (HTTP 413)", and the full
        // stop is added at the end.
        if (reason.isEmpty())
            reason = QStringLiteral("The cloud refused it (HTTP %1)").arg(error.status);
    } catch (const AppError& error) {
        reason = error.message().trimmed();
    } catch (const std::exception& error) {
        reason = QString::fromUtf8(error.what()).trimmed();
    } catch (...) {
    }
    // Also reached by exceptions that match none of the typed handlers, which leave the reason
    // empty.
    if (reason.isEmpty())
        reason = QStringLiteral("The cloud refused it");
    if (!reason.endsWith(u'.') && !reason.endsWith(u'!') && !reason.endsWith(u'?'))
        reason.append(u'.');
    return reason;
}
