#include "core/directory/directory_sync_service.h"

#include "core/directory/apartment_type_service.h"
#include "core/directory/building_service.h"
#include "core/directory/directory_state.h"
#include "core/directory/resident_directory_service.h"
#include "support/coro.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace {

Resident livingIn(const QString& id, const QString& apartment)
{
    Resident r;
    r.id = id;
    r.apartmentNumber = apartment;
    r.name = id;
    return r;
}

QStringList idsOf(const QList<Resident>& residents)
{
    QStringList ids;
    for (const Resident& r : residents)
        ids.append(r.id);
    return ids;
}

// This computer's directory before a snapshot is applied: one resident in 1, an extra
// apartment 9 with its type and footage.
void seedLocalDirectory()
{
    runTask(ResidentDirectoryService().save({livingIn("local", "1")}));
    runTask(BuildingService().saveExtraApartments({"9"}));
    runTask(ApartmentTypeService().setMetadata("9", 450, "Studio"));
}

} // namespace

// A pulled snapshot replaces this computer's directory: the residents (an empty list only when
// the caller asks for that), the extra apartments and both side maps whole.
TEST(DirectorySyncApply, TheSnapshotReplacesTheLocalDirectory)
{
    CloudDirectorySnapshot withResidents;
    withResidents.apartments = {"2", "3"};
    withResidents.residents = {livingIn("cloud", "2")};
    withResidents.apartmentTypes = {{"2", "1 Bedroom"}, {"3", "Other"}};
    withResidents.squareFootages = {{"3", 700}};
    CloudDirectorySnapshot noResidents = withResidents;
    noResidents.residents.clear();

    const struct {
        const char* name;
        CloudDirectorySnapshot snapshot;
        bool keepResidentsWhenEmpty;
        QStringList residents;
        QStringList extraApartments;
    } cases[] = {
        {"residents", withResidents, false, {"cloud"}, {"3"}},
        {"none, kept", noResidents, false, {"local"}, {"2", "3"}},
        {"none, replaced", noResidents, true, {}, {"2", "3"}},
    };
    for (const auto& c : cases) {
        TestEnv env;
        DirectoryState state;
        seedLocalDirectory();

        runTask(DirectorySyncService(state).applySnapshot(c.snapshot, c.keepResidentsWhenEmpty));

        ApartmentTypeService types;
        EXPECT_EQ(idsOf(runTask(ResidentDirectoryService().loadSaved())), c.residents) << c.name;
        EXPECT_EQ(runTask(BuildingService().loadExtraApartments()), c.extraApartments) << c.name;
        // The side maps are the cloud's whole: apartment 9's local entries are gone.
        EXPECT_EQ(runTask(types.load()), c.snapshot.apartmentTypes) << c.name;
        EXPECT_EQ(runTask(types.loadSquareFootages()), c.snapshot.squareFootages) << c.name;
    }
}
