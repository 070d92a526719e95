#pragma once

#include "core/directory/resident.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

class SerialWriteLock;

// The one lock of the current home for the extra apartments, unit types and square footages
// (its store lock of BuildingService::ExtraApartmentsKey).
SerialWriteLock& apartmentWritesLock();

// The building's apartment numbers: those its residents carry plus the extra apartments that
// have no resident yet, kept per organization as one JSON list of numbers.
class BuildingService {
public:
    static inline const QString ExtraApartmentsKey = QStringLiteral("vantorel.extra_apartments.v1");

    // The stored numbers, non-empty ones only, in stored order.
    QCoro::Task<QStringList> loadExtraApartments();
    // The same of the organization an operation began in (empty: the local list).
    static QStringList extraApartmentsOf(const QString& organizationId);
    // Stores the numbers trimmed, without empty or repeated ones, in apartment order.
    QCoro::Task<void> saveExtraApartments(QStringList numbers);
    // The same for the organization an operation began in (empty: the local list), whatever the
    // active one is now; nothing is written, and false returned, once the application no longer
    // works there (TenantScopedStorage::stillWorksIn).
    QCoro::Task<bool> saveExtraApartmentsOf(QString organizationId, QStringList numbers);
    // The residents' numbers (whatever their status, untrimmed) and the extra apartments,
    // each once, in apartment order.
    QCoro::Task<QStringList> allApartmentNumbers(QList<Resident> residents);
    // Adds the trimmed number to the extra apartments unless it is there already.
    QCoro::Task<void> addApartment(QString number);

    // What saveExtraApartments stores.
    static QStringList normalizedExtraApartments(const QStringList& numbers);

private:
    QCoro::Task<QString> storedKey() const;
    static QStringList readAt(const QString& key);
    static void writeAt(const QString& key, const QStringList& numbers);
};
