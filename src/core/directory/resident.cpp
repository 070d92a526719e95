#include "core/directory/resident.h"

#include "core/localization/app_strings.h"
#include "core/store/json_text.h"

namespace {

QString field(const QJsonObject& json, const QString& key)
{
    return jsonText(json.value(key));
}

} // namespace

Resident Resident::fromJson(const QJsonObject& json)
{
    Resident r;
    r.id = field(json, QStringLiteral("id"));
    r.apartmentNumber = field(json, QStringLiteral("apartmentNumber"));
    r.name = field(json, QStringLiteral("name"));
    r.phone = field(json, QStringLiteral("phone"));
    r.email = field(json, QStringLiteral("email"));
    r.keyTag = field(json, QStringLiteral("keyTag"));
    r.language = field(json, QStringLiteral("language"));
    r.adaEmergency = field(json, QStringLiteral("adaEmergency"));
    bool hasStatus = false;
    r.status = jsonText(json.value(QStringLiteral("status")), &hasStatus);
    if (!hasStatus)
        r.status = Occupied;
    r.moveInDate = field(json, QStringLiteral("moveInDate"));
    r.moveOutDate = field(json, QStringLiteral("moveOutDate"));
    r.notes = field(json, QStringLiteral("notes"));
    r.photoBase64 = field(json, QStringLiteral("photoBase64"));
    r.photoPath = field(json, QStringLiteral("photoPath"));
    return r;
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
    Resident r = *this;
    r.name = c.name.value_or(name);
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
    return stored;
}
