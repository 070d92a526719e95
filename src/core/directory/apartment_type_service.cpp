/*
 * Keeps two maps per organization in the preferences store, each as one JSON object: apartment
 * number to unit type, and apartment number to square footage. A change reads a whole map, alters
 * it and writes the whole map back, so the setters and the cloud updates first take a turn on
 * apartmentWritesLock(). The setters look up the current scope themselves. The cloud updates are
 * given an organization and write only if it is still the one being worked in.
 */
#include "core/directory/apartment_type_service.h"

#include "core/app_error.h"
#include "core/directory/building_service.h"
#include "core/directory/directory_state.h"
#include "core/saas/tenant/tenant_scoped_storage.h"
#include "core/store/json_text.h"
#include "platform/environment.h"
#include "platform/prefs/preferences_store.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

// Absent, unparsable and non-object texts all give no value. An empty object does count as stored,
// a difference readTypesAt() depends on.
std::optional<QJsonObject> storedObject(const QString& key)
{
    const QString stored = Environment::current().prefs().stringOr(key);
    if (stored.isEmpty())
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(stored.toUtf8());
    if (!doc.isObject())
        return std::nullopt;
    return doc.object();
}

void storeObject(const QString& key, const QJsonObject& object)
{
    const QString text = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    if (!Environment::current().prefs().setString(key, text))
        throw AppError::generic(QStringLiteral("The apartment details could not be saved."));
}

// Turns a stored value into whole units, with 0 for what cannot be read; withoutSmallFootages()
// then drops those entries. A number is cut toward zero, so 750.9 gives 750.
qint64 footageOf(const QJsonValue& value)
{
    if (value.isDouble()) {
        const double d = std::trunc(value.toDouble());
        // Converting a double outside the 64-bit range is undefined in C++, so the bound sits just
        // below 2^63, about 9.22e18. NaN fails the comparison as well and gives 0.
        return std::fabs(d) < 9.2e18 ? static_cast<qint64>(d) : 0;
    }
    bool ok = false;
    const qint64 parsed = jsonText(value).trimmed().toLongLong(&ok);
    return ok ? parsed : 0;
}

QMap<QString, qint64> withoutSmallFootages(QMap<QString, qint64> footages)
{
    footages.removeIf([](const auto& entry) { return entry.value() < 1; });
    return footages;
}

} // namespace

const QStringList& ApartmentTypeService::unitTypes()
{
    // normalizeType() turns a type that is not in this list into "Other", so a new type has to be
    // added here before it can be saved.
    static const QStringList types{QStringLiteral("Studio"),
                                   QStringLiteral("1 Bedroom"),
                                   QStringLiteral("2 Bedroom 1 Bathroom"),
                                   QStringLiteral("2 Bedroom 2 Bathrooms"),
                                   QStringLiteral("3 Bedroom 2 Bathrooms"),
                                   QStringLiteral("Penthouse"),
                                   QStringLiteral("Other")};
    return types;
}

QString ApartmentTypeService::normalizeType(const QString& type)
{
    // Matching ignores outer spaces but not case: " Studio " is kept as "Studio", while "studio"
    // becomes "Other". The two plural names are not in the list and are mapped to entries that
    // are.
    const QString t = type.trimmed();
    if (t == QStringLiteral("2 Bedrooms"))
        return QStringLiteral("2 Bedroom 2 Bathrooms");
    if (t == QStringLiteral("3 Bedrooms"))
        return QStringLiteral("3 Bedroom 2 Bathrooms");
    if (unitTypes().contains(t))
        return t;
    return QStringLiteral("Other");
}

QCoro::Task<QString> ApartmentTypeService::key(QString base) const
{
    co_return co_await TenantScopedStorage::key(base);
}

QCoro::Task<QString> ApartmentTypeService::scope() const
{
    // The scope part alone ("" as base), so that one look-up of the organization serves both
    // keys of a step.
    co_return co_await TenantScopedStorage::key(QString());
}

// Gives the types under the current key, or else those under the old key, normalized. The second
// case also writes, so a plain read can throw when the preferences cannot be saved.
QMap<QString, QString> ApartmentTypeService::readTypesAt(const QString& key, const QString& oldKey)
{
    QMap<QString, QString> types;
    // An empty object under the current key is an answer too: once all types have been replaced by
    // none, the old map does not come back.
    if (const auto current = storedObject(key)) {
        for (auto it = current->begin(); it != current->end(); ++it)
            types.insert(it.key(), jsonText(it.value()));
        return types;
    }
    const auto old = storedObject(oldKey);
    if (!old)
        return types;
    for (auto it = old->begin(); it != old->end(); ++it)
        types.insert(it.key(), normalizeType(jsonText(it.value())));
    // Migrated once: from now on the current key answers. The older map stays as it is.
    writeTypesAt(key, types);
    return types;
}

QMap<QString, qint64> ApartmentTypeService::readFootagesAt(const QString& key)
{
    QMap<QString, qint64> footages;
    if (const auto stored = storedObject(key)) {
        for (auto it = stored->begin(); it != stored->end(); ++it)
            footages.insert(it.key(), footageOf(it.value()));
    }
    return withoutSmallFootages(std::move(footages));
}

void ApartmentTypeService::writeTypesAt(const QString& key, const QMap<QString, QString>& types)
{
    QJsonObject object;
    for (auto it = types.begin(); it != types.end(); ++it)
        object.insert(it.key(), it.value());
    storeObject(key, object);
}

void ApartmentTypeService::writeFootagesAt(const QString& key, const QMap<QString, qint64>& footages)
{
    QJsonObject object;
    for (auto it = footages.begin(); it != footages.end(); ++it)
        object.insert(it.key(), it.value());
    storeObject(key, object);
}

QCoro::Task<QMap<QString, QString>> ApartmentTypeService::load()
{
    // Awaited once and used for both keys, so the current and the old map are sure to belong to
    // the same organization.
    const QString s = co_await scope();
    co_return readTypesAt(TypesKey + s, OldTypesKey + s);
}

QCoro::Task<QMap<QString, qint64>> ApartmentTypeService::loadSquareFootages()
{
    const QString k = co_await key(SquareFootageKey);
    co_return readFootagesAt(k);
}

// The caller names the organization, so unlike load() this needs no await and can be called from
// ordinary code.
QMap<QString, QString> ApartmentTypeService::typesOf(const QString& organizationId)
{
    const QString s = directoryKeyOf(QString(), organizationId);
    return readTypesAt(TypesKey + s, OldTypesKey + s);
}

QMap<QString, qint64> ApartmentTypeService::squareFootagesOf(const QString& organizationId)
{
    return readFootagesAt(directoryKeyOf(SquareFootageKey, organizationId));
}

QCoro::Task<void> ApartmentTypeService::setType(QString apartmentNumber, QString type)
{
    // The turn is taken before the read and held until the coroutine ends. If it began only at the
    // write, two changes could start from the same map and the later write would lose the earlier
    // one.
    auto turn = co_await apartmentWritesLock().acquire();
    const QString s = co_await scope();
    auto types = readTypesAt(TypesKey + s, OldTypesKey + s);
    types.insert(apartmentNumber, normalizeType(type));
    writeTypesAt(TypesKey + s, types);
}

QCoro::Task<void> ApartmentTypeService::setSquareFootage(QString apartmentNumber,
                                                         std::optional<qint64> squareFootage)
{
    auto turn = co_await apartmentWritesLock().acquire();
    const QString k = co_await key(SquareFootageKey);
    auto footages = readFootagesAt(k);
    // No footage, or one below 1, removes the entry, so clearing the field and entering 0 have the
    // same effect.
    if (!squareFootage || *squareFootage < 1)
        footages.remove(apartmentNumber);
    else
        footages.insert(apartmentNumber, *squareFootage);
    writeFootagesAt(k, footages);
}

QCoro::Task<void> ApartmentTypeService::setMetadata(QString apartmentNumber,
                                                    std::optional<qint64> squareFootage, QString type)
{
    // Each call takes and gives back its own turn, so this method holds none. If the second call
    // throws, the new type is already saved.
    co_await setType(apartmentNumber, type);
    co_await setSquareFootage(apartmentNumber, squareFootage);
}

// Merges cloud values into the stored maps: apartments the arguments do not name keep what they
// have. With 101 and 102 stored and only 102 given, 101 stays as it was. A footage below 1 removes
// that apartment's entry. Returns false, with nothing written, when the organization is no longer
// the one worked in.
QCoro::Task<bool> ApartmentTypeService::overlayCloudMetadata(QString organizationId,
                                                             QMap<QString, QString> types,
                                                             QMap<QString, qint64> squareFootages)
{
    auto turn = co_await apartmentWritesLock().acquire();
    // Checked after the wait for the turn, because the user may have switched organization in the
    // meantime.
    if (!TenantScopedStorage::stillWorksIn(organizationId))
        co_return false;
    const QString s = directoryKeyOf(QString(), organizationId);
    auto storedTypes = readTypesAt(TypesKey + s, OldTypesKey + s);
    for (auto it = types.begin(); it != types.end(); ++it)
        storedTypes.insert(it.key(), normalizeType(it.value()));
    auto storedFootages = readFootagesAt(SquareFootageKey + s);
    for (auto it = squareFootages.begin(); it != squareFootages.end(); ++it) {
        if (it.value() < 1)
            storedFootages.remove(it.key());
        else
            storedFootages.insert(it.key(), it.value());
    }
    // Both maps are complete before the first write, and a failure while saving the types leaves
    // the stored footages untouched.
    writeTypesAt(TypesKey + s, storedTypes);
    writeFootagesAt(SquareFootageKey + s, storedFootages);
    co_return true;
}

// Unlike overlayCloudMetadata(), this reads nothing stored: apartments missing from the arguments
// lose their entries, and an empty map clears all of them.
QCoro::Task<bool> ApartmentTypeService::replaceWithCloudMetadata(QString organizationId,
                                                                 QMap<QString, qint64> squareFootages,
                                                                 QMap<QString, QString> types)
{
    auto turn = co_await apartmentWritesLock().acquire();
    if (!TenantScopedStorage::stillWorksIn(organizationId))
        co_return false;
    const QString s = directoryKeyOf(QString(), organizationId);
    // Changes the coroutine's own copy in place, as the parameter is taken by value; the caller's
    // map keeps its spelling.
    for (auto it = types.begin(); it != types.end(); ++it)
        it.value() = normalizeType(it.value());
    writeTypesAt(TypesKey + s, types);
    writeFootagesAt(SquareFootageKey + s, withoutSmallFootages(std::move(squareFootages)));
    co_return true;
}
