#pragma once

#include "core/page_state.h"
#include "core/parking/garage_snapshot.h"
#include "core/parking/supabase_parking_repository.h"

#include <QJsonValue>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class ParkingGarageManagerPageState;

// Where a change of the parking garage goes: the repository, the organization and the building
// shown when it starts.
struct GarageScope {
    SupabaseParkingRepository cloud;
    QString organizationId;
    QString buildingId;
};

// The step of every change of the garage: the write, called with the repository, the organization
// and the building, then the building read again into `into`. The step refers to its arguments:
// await it while they live.
template <typename Fn> auto writeThenRead(const Fn& write, const GarageScope& where, GarageSnapshot& into)
{
    return [&write, &where, &into]() -> QCoro::Task<void> {
        co_await write(where.cloud, where.organizationId, where.buildingId);
        into = co_await GarageSnapshot::read(where.cloud, where.organizationId, where.buildingId);
    };
}

// A panel of the parking garage page (its documents, its plan): a page state of its own whose
// busy, error line and notices the page shows as its own, so that one change anywhere holds every
// control and words its failure once. The page tells it when another building is shown; what it
// changed for the one before is then not shown. Every change ends by reading the building again
// and handing it to the page.
class ParkingPanelState : public PageState {
    Q_OBJECT
public:
    // The page now shows another building.
    void buildingChanged() { choiceChanged(); }

    // The user signed in to the backend, as the rows written record them; null without one.
    static QJsonValue signedInUserId();

protected:
    explicit ParkingPanelState(ParkingGarageManagerPageState& page);

    ParkingGarageManagerPageState& page() const { return m_page; }
    // The page's repository, organization and building, handed to a change as it starts; none
    // without a cloud or a building shown.
    std::optional<GarageScope> scope() const;
    // The panel's work on the page's error line: cleared as the work starts, as work() clears
    // the panel's own.
    template <typename Fn> QCoro::Task<bool> run(const Fn& fn, PageWork how)
    {
        if (!how.asNotice && !how.keepError)
            clearPageError();
        co_return co_await work(fn, how);
    }
    // Writes to the building shown, then reads it again and has the page show it: under busy,
    // with the page's failure sentence. True when it succeeded and the page still shows that
    // building. The write is called with the repository, the organization and the building.
    template <typename Fn> QCoro::Task<bool> change(const Fn& write)
    {
        const std::optional<GarageScope> where = scope();
        if (!where)
            co_return false;
        GarageSnapshot read;
        const auto step = writeThenRead(write, *where, read);
        const PageWork how{.failure = updateFailed(), .forChoice = true};
        if (!co_await run(step, how))
            co_return false;
        showGarage(std::move(read));
        co_return true;
    }

    // The page's error line cleared, as a change of this panel starts.
    void clearPageError();

private:
    void showGarage(GarageSnapshot read);
    QString updateFailed() const;

    ParkingGarageManagerPageState& m_page;
};
