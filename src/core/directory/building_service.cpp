/*
 * Keeps the extra apartments as a compact JSON array of strings in the preferences store, under
 * one key per organization. The writers wait for apartmentWritesLock() first, then settle the key,
 * then read and write, so the read-change-write in addApartment() cannot interleave with another
 * holder of the lock; the plain readers do not take it. What is saved passes through
 * normalizedExtraApartments(), whereas reading only leaves out items whose text is empty.
 */
#include "core/directory/building_service.h"

#include "core/app_error.h"
#include "core/directory/apartment_order.h"
#include "core/directory/directory_state.h"
#include "core/saas/tenant/tenant_scoped_storage.h"
#include "core/store/json_text.h"
#include "core/store/store_lock.h"
#include "platform/environment.h"
#include "platform/prefs/preferences_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>

SerialWriteLock& apartmentWritesLock()
{
    return storeLockFor(BuildingService::ExtraApartmentsKey);
}

QCoro::Task<QString> BuildingService::storedKey() const
{
    co_return co_await TenantScopedStorage::key(ExtraApartmentsKey);
}

QStringList BuildingService::readAt(const QString& key)
{
    QStringList numbers;
    const QString stored = Environment::current().prefs().stringOr(key);
    if (stored.isEmpty())
        return numbers;
    const QJsonDocument doc = QJsonDocument::fromJson(stored.toUtf8());
    // Malformed text gives a null document, for which isArray() is false, so it reads as an empty
    // list just as a missing key does.
    if (!doc.isArray())
        return numbers;
    for (const QJsonValue& item : doc.array()) {
        const QString text = jsonText(item);
        if (!text.isEmpty())
            numbers.append(text);
    }
    return numbers;
}

void BuildingService::writeAt(const QString& key, const QStringList& numbers)
{
    const QString text =
        QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(numbers)).toJson(QJsonDocument::Compact));
    if (!Environment::current().prefs().setString(key, text))
        throw AppError::generic(QStringLiteral("The apartment list could not be saved."));
}

QStringList BuildingService::normalizedExtraApartments(const QStringList& numbers)
{
    QStringList result;
    QSet<QString> seen;
    for (const QString& number : numbers) {
        const QString trimmed = number.trimmed();
        // Compared after trimming, so spacing cannot hide a repeat: from " 12 ", "", "12" and "3"
        // only "12" and "3" reach the sort.
        if (trimmed.isEmpty() || seen.contains(trimmed))
            continue;
        seen.insert(trimmed);
        result.append(trimmed);
    }
    std::stable_sort(result.begin(), result.end(), apartmentLess);
    return result;
}

QCoro::Task<QStringList> BuildingService::loadExtraApartments()
{
    const QString key = co_await storedKey();
    co_return readAt(key);
}

QStringList BuildingService::extraApartmentsOf(const QString& organizationId)
{
    return readAt(directoryKeyOf(ExtraApartmentsKey, organizationId));
}

QCoro::Task<void> BuildingService::saveExtraApartments(QStringList numbers)
{
    auto turn = co_await apartmentWritesLock().acquire();
    // Resolved after the wait for the lock, so the list goes to the organization active when the
    // turn comes, not when the call was made.
    const QString key = co_await storedKey();
    writeAt(key, normalizedExtraApartments(numbers));
}

QCoro::Task<bool> BuildingService::saveExtraApartmentsOf(QString organizationId, QStringList numbers)
{
    auto turn = co_await apartmentWritesLock().acquire();
    // Checked after the wait, during which the user may have switched organization; nothing
    // suspends between this check and the write.
    if (!TenantScopedStorage::stillWorksIn(organizationId))
        co_return false;
    writeAt(directoryKeyOf(ExtraApartmentsKey, organizationId), normalizedExtraApartments(numbers));
    co_return true;
}

QCoro::Task<QStringList> BuildingService::allApartmentNumbers(QList<Resident> residents)
{
    QStringList numbers;
    QSet<QString> seen;
    // Numbers are compared as they stand, so a resident's "12 " and an extra "12" are both listed.
    const auto add = [&](const QString& number) {
        if (!seen.contains(number)) {
            seen.insert(number);
            numbers.append(number);
        }
    };
    for (const Resident& r : std::as_const(residents)) // read, not copied from the list it shares
        add(r.apartmentNumber);
    for (const QString& extra : co_await loadExtraApartments())
        add(extra);
    std::stable_sort(numbers.begin(), numbers.end(), apartmentLess);
    co_return numbers;
}

QCoro::Task<void> BuildingService::addApartment(QString number)
{
    auto turn = co_await apartmentWritesLock().acquire();
    const QString key = co_await storedKey();
    QStringList numbers = readAt(key);
    const QString trimmed = number.trimmed();
    // A blank number is appended here too, but normalizedExtraApartments() drops it: the list is
    // rewritten without gaining an entry.
    if (!numbers.contains(trimmed))
        numbers.append(trimmed);
    writeAt(key, normalizedExtraApartments(numbers));
}
