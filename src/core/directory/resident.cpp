/*
 * Turns residents into JSON and back, applies edits and names a status for the screen. Both
 * fromJson() overloads run one template, which picks the matching field() helper by the type of
 * its argument. The fourteen keys are spelled in the reading template and again in toJson(), and
 * copyWith() lists the editable fields, so a new editable field has to be added in each.
 */
#include "core/directory/resident.h"

#include "core/localization/app_strings.h"
#include "core/store/json_text.h"

namespace {

QString field(const QJsonObject& json, QLatin1String key)
{
    return jsonText(json.value(key));
}

QString field(const JsonMembers& json, QLatin1String key)
{
    return json.textOr(key, QString());
}

template <typename Object> Resident readResident(const Object& json)
{
    Resident r;
    r.id = field(json, QLatin1String("id"));
    r.apartmentNumber = field(json, QLatin1String("apartmentNumber"));
    r.name = field(json, QLatin1String("name"));
    r.phone = field(json, QLatin1String("phone"));
    r.email = field(json, QLatin1String("email"));
    r.keyTag = field(json, QLatin1String("keyTag"));
    r.language = field(json, QLatin1String("language"));
    r.adaEmergency = field(json, QLatin1String("adaEmergency"));
    // The status is read apart from the rest because a missing one and an empty one differ:
    // without the key it becomes "Occupied", while "" stays "".
    const QJsonValue status = json.value(QLatin1String("status"));
    bool hasStatus = false;
    r.status = jsonText(status, &hasStatus);
    if (!hasStatus)
        r.status = Resident::Occupied;
    r.moveInDate = field(json, QLatin1String("moveInDate"));
    r.moveOutDate = field(json, QLatin1String("moveOutDate"));
    r.notes = field(json, QLatin1String("notes"));
    r.photoBase64 = field(json, QLatin1String("photoBase64"));
    r.photoPath = field(json, QLatin1String("photoPath"));
    return r;
}

} // namespace

Resident Resident::fromJson(const QJsonObject& json)
{
    return readResident(json);
}

Resident Resident::fromJson(const JsonMembers& json)
{
    return readResident(json);
}

QJsonObject Resident::toJson() const
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("apartmentNumber"), apartmentNumber},
            {QStringLiteral("name"), name},
            {QStringLiteral("phone"), phone},
            {QStringLiteral("email"), email},
            {QStringLiteral("keyTag"), keyTag},
            {QStringLiteral("language"), language},
            {QStringLiteral("adaEmergency"), adaEmergency},
            {QStringLiteral("status"), status},
            {QStringLiteral("moveInDate"), moveInDate},
            {QStringLiteral("moveOutDate"), moveOutDate},
            {QStringLiteral("notes"), notes},
            {QStringLiteral("photoBase64"), photoBase64},
            {QStringLiteral("photoPath"), photoPath}};
}

Resident Resident::copyWith(const ResidentChanges& c) const
{
    // The copy carries the identifier and the apartment, which have no entry in the changes.
    Resident r = *this;
    r.name = c.name.value_or(name);
    // A set but empty value counts as a change: a phone set to "" clears the number, while an
    // unset one keeps it.
    r.phone = c.phone.value_or(phone);
    r.email = c.email.value_or(email);
    r.keyTag = c.keyTag.value_or(keyTag);
    r.language = c.language.value_or(language);
    r.adaEmergency = c.adaEmergency.value_or(adaEmergency);
    r.status = c.status.value_or(status);
    r.moveInDate = c.moveInDate.value_or(moveInDate);
    r.moveOutDate = c.moveOutDate.value_or(moveOutDate);
    r.notes = c.notes.value_or(notes);
    r.photoBase64 = c.photoBase64.value_or(photoBase64);
    r.photoPath = c.photoPath.value_or(photoPath);
    return r;
}

QString Resident::shownStatus(const QString& stored, const AppStrings& strings)
{
    if (stored == Occupied)
        return strings.residentStatusOccupied();
    if (stored == MovedOut)
        return strings.residentStatusMovedOut();
    // Only an exact match is translated; another text, "occupied" in small letters included, is
    // shown as stored.
    return stored;
}
