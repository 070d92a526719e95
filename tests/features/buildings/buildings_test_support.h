#pragma once

#include "core/directory/apartment_type_service.h"
#include "core/directory/building_service.h"
#include "core/directory/resident.h"
#include "core/directory/resident_directory_service.h"
#include "core/inspections/inspection_database_service.h"
#include "support/coro.h"

#include <QDateTime>
#include <QJsonObject>

#include <chrono>
#include <coroutine>

// A point a test's coroutine waits at until the test opens it.
struct TestGate {
    bool opened = false;
    std::coroutine_handle<> waiter;

    struct Awaiter {
        TestGate* gate;
        bool await_ready() const noexcept { return gate->opened; }
        void await_suspend(std::coroutine_handle<> h) noexcept { gate->waiter = h; }
        void await_resume() const noexcept {}
    };
    Awaiter wait() { return {this}; }
    void open()
    {
        opened = true;
        if (auto h = std::exchange(waiter, {}))
            h.resume();
    }
};

inline Resident residentIn(const QString& apartment, const QString& name,
                           const QString& status = Resident::Occupied)
{
    Resident r;
    r.id = apartment + QLatin1Char('-') + name;
    r.apartmentNumber = apartment;
    r.name = name;
    r.status = status;
    return r;
}

// The local stores of a small building: 101 with two occupants and one who moved out, 210 whose
// only resident moved out, the extra apartments B10 and 12; 101 is a penthouse of 12,500 sq ft.
inline void seedSmallBuilding()
{
    runTask(ResidentDirectoryService().save(
        {residentIn(QStringLiteral("101"), QStringLiteral("Ana")),
         residentIn(QStringLiteral("101"), QStringLiteral("Ben")),
         residentIn(QStringLiteral("101"), QStringLiteral("Cy"), Resident::MovedOut),
         residentIn(QStringLiteral("210"), QStringLiteral("Dee"), Resident::MovedOut)}));
    runTask(BuildingService().saveExtraApartments({QStringLiteral("B10"), QStringLiteral("12")}));
    runTask(ApartmentTypeService().setMetadata(QStringLiteral("101"), 12500, QStringLiteral("Penthouse")));
}

// Saves an apartment inspection in the inspection store: made at that ISO instant (its id
// follows from it), with that many defects.
inline void saveInspectionOf(const QString& apartment, const char* isoInstant, int defects)
{
    const qint64 ms = QDateTime::fromString(QString::fromLatin1(isoInstant), Qt::ISODate).toMSecsSinceEpoch();
    InspectionDraft draft{QStringLiteral("%1_%2").arg(ms * 1000).arg(apartment),
                          apartment,
                          {},
                          {},
                          std::chrono::sys_time<std::chrono::microseconds>(std::chrono::milliseconds(ms)),
                          61,
                          61 - defects,
                          defects,
                          0,
                          QJsonObject{{QStringLiteral("notes"), QString()}},
                          {}};
    runTask(InspectionDatabaseService::shared().saveInspection(draft));
}
