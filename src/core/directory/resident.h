#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

class JsonMembers;

// The fields of a resident that an edit may change; an unset field keeps its value.
// The identifier and the apartment never change through an edit.
struct ResidentChanges {
    std::optional<QString> name = {};
    std::optional<QString> phone = {};
    std::optional<QString> email = {};
    std::optional<QString> keyTag = {};
    std::optional<QString> language = {};
    std::optional<QString> adaEmergency = {};
    std::optional<QString> status = {};
    std::optional<QString> moveInDate = {};
    std::optional<QString> moveOutDate = {};
    std::optional<QString> notes = {};
    std::optional<QString> photoBase64 = {};
    std::optional<QString> photoPath = {};
};

// One person living in the building. Every field is text and never absent: a missing value
// is "". An apartment is known only by its number, which the resident carries.
class AppStrings;

class Resident {
public:
    static inline const QString Occupied = QStringLiteral("Occupied");
    static inline const QString MovedOut = QStringLiteral("Vacant / Moved Out");
    // The status is stored in English in every language; a screen names the two known ones in its own.
    static QString shownStatus(const QString& stored, const AppStrings& strings);

    QString id;
    QString apartmentNumber;
    QString name;
    QString phone;
    QString email;
    QString keyTag;
    QString language;
    QString adaEmergency;
    QString status = Occupied;
    QString moveInDate; // ISO calendar date when written by the edit dialog
    QString moveOutDate;
    QString notes;
    QString photoBase64; // the image file's bytes, base64; "" when none or only in the cloud
    QString photoPath;   // object path in "organization-assets", "" when none

    // Each key's text form ("" when missing or null); a missing or null status is "Occupied",
    // an empty one stays empty.
    static Resident fromJson(const QJsonObject& json);
    // The same read straight from a stored row's text.
    static Resident fromJson(const JsonMembers& json);
    // The fourteen keys, each with a string.
    QJsonObject toJson() const;
    Resident copyWith(const ResidentChanges& changes) const;

    bool operator==(const Resident&) const = default;
};
