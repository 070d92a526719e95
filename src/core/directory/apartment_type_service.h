#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

// Two per-organization side maps of the apartments: apartment number to unit type, and
// apartment number to square footage (whole square feet, at least 1).
class ApartmentTypeService {
public:
    static inline const QString TypesKey = QStringLiteral("vantorel.apartment_types.v3");
    static inline const QString OldTypesKey = QStringLiteral("vantorel.apartment_types.v2");
    static inline const QString SquareFootageKey = QStringLiteral("vantorel.apartment_square_footage.v1");

    // The seven unit types, in the order the screens offer them.
    static const QStringList& unitTypes();

    // The stored types as stored; without them, the older map normalised (and kept from then
    // on under the current key); else none.
    QCoro::Task<QMap<QString, QString>> load();
    // Numbers as their whole part, texts read as integers (0 when they are not), entries below
    // 1 dropped.
    QCoro::Task<QMap<QString, qint64>> loadSquareFootages();
    // load() and loadSquareFootages() of the organization an operation began in (empty: the
    // local maps), whatever the active one is now.
    static QMap<QString, QString> typesOf(const QString& organizationId);
    static QMap<QString, qint64> squareFootagesOf(const QString& organizationId);
    QCoro::Task<void> setType(QString apartmentNumber, QString type);
    // None or below 1 removes the apartment's footage.
    QCoro::Task<void> setSquareFootage(QString apartmentNumber, std::optional<qint64> squareFootage);
    // setType, then setSquareFootage: without a footage a stored one is removed.
    QCoro::Task<void> setMetadata(QString apartmentNumber, std::optional<qint64> squareFootage, QString type);
    // The cloud's metadata of an organization's building, written into the side maps of that
    // organization (empty: the local maps), whatever the active one is now; nothing is written,
    // and false returned, once the application no longer works there
    // (TenantScopedStorage::stillWorksIn).
    // - overlay: the cloud's entries over the stored ones as setType and setSquareFootage would
    //   one by one, in one step: entries the cloud does not mention stay.
    // - replace: both maps whole (types normalised, footages below 1 dropped).
    QCoro::Task<bool> overlayCloudMetadata(QString organizationId, QMap<QString, QString> types,
                                           QMap<QString, qint64> squareFootages);
    QCoro::Task<bool> replaceWithCloudMetadata(QString organizationId, QMap<QString, qint64> squareFootages,
                                               QMap<QString, QString> types);

    // Trimmed; "2 Bedrooms" and "3 Bedrooms" to their current names; one of the seven exactly
    // (case included) as it is; anything else "Other".
    static QString normalizeType(const QString& type);

private:
    QCoro::Task<QString> key(QString base) const;
    QCoro::Task<QString> scope() const;
    static QMap<QString, QString> readTypesAt(const QString& key, const QString& oldKey);
    static QMap<QString, qint64> readFootagesAt(const QString& key);
    static void writeTypesAt(const QString& key, const QMap<QString, QString>& types);
    static void writeFootagesAt(const QString& key, const QMap<QString, qint64>& footages);
};
