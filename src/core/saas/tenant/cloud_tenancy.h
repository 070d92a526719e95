#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class AppError;
class BackendClient;

// What a cloud-only page hands its domain's repository when a piece of its work starts: the
// process's backend client and the active organization, read once for that work. The repository
// takes the organization as an argument and says itself what an empty one means.
//
// A new cloud-only module has that one shape: a repository over the BackendClient it is handed,
// every call taking the organization; a core value holding what one load read, with its lookups;
// page states on PageState whose work, when it starts, asks current() (or ready() where no cloud
// means nothing to show) and hands both over. The staff schedule is the example to copy:
// core/scheduling/maintenance_schedule_service.h, core/scheduling/schedule_week.h and
// features/scheduling/maintenance_schedule_page_state.cpp.
struct CloudTenancy {
    BackendClient* client = nullptr; // never null in a value these gave
    QString organizationId;          // empty: no organization is chosen

    // None without a ready cloud (nothing is asked then).
    static QCoro::Task<std::optional<CloudTenancy>> ready();
    // The same for work that cannot go on without the cloud: throws `notConnected` (clientOr).
    static QCoro::Task<CloudTenancy> current(AppError notConnected);

    // The process's backend client for work that cannot go on without it: throws
    // `notConnected`, the caller's own sentence of the cloud missing, when there is none.
    static BackendClient& clientOr(const AppError& notConnected);
};
