/*
 * Runs the resident directory and the company settings against a test workspace with a signed-in
 * manager. Server rows are changed through the service helpers, local values are put straight into
 * the preferences, and a load then shows how the two are merged, cached and written back. The
 * cache lives in the fixture's DirectoryState and its age follows the test clock, so a test that
 * expects a new cloud read first moves the clock on by thirty seconds. A counting network shows
 * whether a load really went to the server.
 */
#include "core/app_context.h"
#include "core/directory/property_settings_service.h"
#include "core/directory/resident_directory_service.h"

#include "core/directory/directory_state.h"
#include "core/directory/property_settings_source.h"
#include "core/saas/data/data_e2e_fixture.h"
#include "core/saas/tenant/tenant_session.h"
#include "support/counting_network.h"
#include "support/stored_list_text.h"

#include <QNetworkRequest>

namespace {

// All of them live in apartment 101, so a test can tell them apart by id and name alone.
Resident cloudResident(const QString& id, const QString& name)
{
    Resident r;
    r.id = id;
    r.apartmentNumber = QStringLiteral("101");
    r.name = name;
    return r;
}

// The upload and the later comparison both call this, so they work on the same bytes.
QByteArray pngBytes()
{
    return QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==");
}

struct DirectoryE2eTest : DataE2eFixture {
    // Shared by each service that load() creates, which is what lets one load answer from the
    // cache of an earlier one.
    DirectoryState state;
    CountingNetwork* network = nullptr;
    QString org;

    // The organization id exists only once the base fixture has built its workspace. The counting
    // network comes last, so it sees the requests made after the sign-in.
    void SetUp() override
    {
        DataE2eFixture::SetUp();
        signIn(workspace.manager);
        org = workspace.organizationId;
        network = CountingNetwork::install();
    }
    // Reads of the tables and objects behind the company settings.
    int settingsReads() const
    {
        // A load that misses the cache costs two reads, one of each table, and a third request
        // when a logo is downloaded. The service updates and inserts of the tests do not count:
        // after one of each and one load the sum is 2.
        return network->count("", QStringLiteral("/rest/v1/organizations")) +
               network->count("", QStringLiteral("/rest/v1/buildings")) +
               network->count("", QStringLiteral("/storage/v1/object"));
    }

    // The suffixes passed to storeLocal begin with a dot, so the prefix ends without one.
    QString prefix() const { return QStringLiteral("vantorel.settings..org.") + org; }
    QString orgFilter() const { return QStringLiteral("id=eq.") + org; }

    void setOrganization(const QJsonObject& values)
    {
        ws.serviceUpdate(QStringLiteral("organizations"), orgFilter(), values);
    }
    // The creation time matters because the settings are taken from the newest building; a test
    // with two buildings must give them different times.
    void addBuilding(const QJsonObject& values,
                     const QString& createdAt = QStringLiteral("2026-01-01T00:00:00Z"))
    {
        QJsonObject row = values;
        row.insert(QStringLiteral("organization_id"), org);
        row.insert(QStringLiteral("created_at"), createdAt);
        ws.serviceInsert(QStringLiteral("buildings"), row);
    }
    // Goes around the service and its cache, so a value stored here is seen by a load only when
    // that load does not answer from the cache.
    void storeLocal(const QString& suffix, const QString& value)
    {
        prefs().setString(prefix() + suffix, value);
    }
    // The service is new at each call, but the state is not, so calls in a row behave like loads
    // within one running program.
    PropertySettings load() { return runTask(PropertySettingsService(state).load()); }
    void uploadLogo(const QString& path)
    {
        runTask(client()
                    .storage()
                    .from(QStringLiteral("organization-assets"))
                    .upload(path, pngBytes(), QStringLiteral("image/png")));
    }
};

} // namespace

TEST_F(DirectoryE2eTest, TheResidentDirectoryIsKeptUnderTheOrganizationsKey)
{
    ResidentDirectoryService directory;
    runTask(directory.save({cloudResident(QStringLiteral("a"), QStringLiteral("Ana"))}));
    EXPECT_TRUE(storedListText(QStringLiteral("vantorel.resident_directory.v1.org.") + org).contains("Ana"));
    // Nothing may reach the key used without an organization, or one organization's residents
    // would show up in local mode.
    EXPECT_TRUE(storedListText(QStringLiteral("vantorel.resident_directory.v1.local")).isEmpty());
    EXPECT_EQ(runTask(directory.loadSaved()).value(0).name, QStringLiteral("Ana"));
}

// Each write looks the organization up on the server before it reads and writes, so writes
// started together overlap; they land in the order they were started and none is lost.
TEST_F(DirectoryE2eTest, OverlappingDirectoryWritesAreNotLost)
{
    ResidentDirectoryService directory;
    runTask(directory.save({cloudResident("a", "Ana"), cloudResident("b", "Bob"), cloudResident("c", "Cy")}));

    // The three tasks are started before any of them is waited for. In this order the whole save
    // undoes "Bob Stone" and adds Dee, and the last update then changes Cy. Any other order would
    // leave "Bob Stone" or plain "Cy" behind.
    auto update = directory.updateResident(cloudResident("b", "Bob Stone"));
    auto save = directory.save({cloudResident("a", "Ana"), cloudResident("b", "Bob"),
                                cloudResident("c", "Cy"), cloudResident("d", "Dee")});
    auto later = directory.updateResident(cloudResident("c", "Cy Young"));
    runTask(std::move(update));
    runTask(std::move(save));
    runTask(std::move(later));
    QStringList names;
    for (const Resident& r : runTask(directory.loadSaved()))
        names.append(r.name);
    EXPECT_EQ(names, (QStringList{"Ana", "Bob", "Cy Young", "Dee"}));

    // With two whole-list saves the one started later decides the content.
    auto first = directory.save({cloudResident("x", "First")});
    auto second = directory.save({cloudResident("y", "Second")});
    runTask(std::move(first));
    runTask(std::move(second));
    EXPECT_EQ(runTask(directory.loadSaved()).value(0).name, QStringLiteral("Second"));
}

TEST_F(DirectoryE2eTest, CloudValuesAreLaidOverTheLocalOnesAndStored)
{
    setOrganization({{"name", "Vantorel"},
                     {"website", "https://acme.example"},
                     {"address", "2 Org Ave"},
                     {"phone", "555 0100"},
                     {"email", "office@acme.example"}});
    // The older building has a real name and address, and neither may appear in the result.
    addBuilding({{"name", "Old Tower"}, {"address", "9 Old Rd"}}, QStringLiteral("2025-01-01T00:00:00Z"));
    addBuilding({{"name", "Main Property"}, {"phone", "555 0199"}, {"address", ""}},
                QStringLiteral("2026-06-01T00:00:00Z"));
    storeLocal(QStringLiteral(".company"), QStringLiteral("Acme Residential"));
    storeLocal(QStringLiteral(".building"), QStringLiteral("North Tower"));
    storeLocal(QStringLiteral(".email"), QStringLiteral("local@example.com"));

    const PropertySettings s = load();
    EXPECT_EQ(s.companyName, QStringLiteral("Acme Residential")); // cloud placeholder name
    EXPECT_EQ(s.buildingName, QStringLiteral("North Tower"));     // newest building is a placeholder
    EXPECT_EQ(s.address, QStringLiteral("2 Org Ave"));            // newest building has none
    EXPECT_EQ(s.phone, QStringLiteral("555 0199"));
    EXPECT_EQ(s.email, QStringLiteral("office@acme.example"));
    EXPECT_EQ(s.website, QStringLiteral("https://acme.example"));
    // The merge is also written to the local store, so these values remain available when the
    // cloud cannot be read.
    EXPECT_EQ(PropertySettingsService::readLocal(prefix()), s);
    EXPECT_EQ(prefs().getBool(prefix() + QStringLiteral(".cloud_initialized")), true);

    // The shell's default source reads the same store.
    setOrganization({{"name", "Harbor Homes"}});
    // The clock has not moved, so a load through the fixture's state would still give the cached
    // "Acme Residential". The new name shows that the source does not answer from that cache,
    // while the website comes out the same.
    const PropertySettingsView view = runTask(PropertySettingsSource::create()->load());
    EXPECT_EQ(view.companyName, QStringLiteral("Harbor Homes"));
    EXPECT_EQ(view.website, QStringLiteral("https://acme.example"));
}

TEST_F(DirectoryE2eTest, MergedSettingsAreCachedForThirtySecondsPerOrganization)
{
    setOrganization({{"name", "Acme"}});
    addBuilding({{"name", "North"}});
    EXPECT_EQ(load().companyName, QStringLiteral("Acme"));
    EXPECT_EQ(settingsReads(), 2);

    setOrganization({{"name", "Renamed"}});
    env.clock().advanceMs(10000);
    EXPECT_EQ(load().companyName, QStringLiteral("Acme"));
    // The age is now 10000 + 19999 = 29999 ms, one short of the limit. The hit at 10000 ms did not
    // renew the entry, or the load one millisecond later would still be answered from it.
    env.clock().advanceMs(19999);
    EXPECT_EQ(load().companyName, QStringLiteral("Acme"));
    EXPECT_EQ(settingsReads(), 2) << "a fresh cache read a settings table";

    env.clock().advanceMs(1);
    EXPECT_EQ(load().companyName, QStringLiteral("Renamed"));
    EXPECT_EQ(settingsReads(), 4);

    // Another organization of the same user is not answered from the first one's cache.
    const TestWorkspace other = alsoMemberOf(QStringLiteral("manager"), QStringLiteral("Other Org"));
    ws.serviceInsert(QStringLiteral("buildings"),
                     QJsonObject{{"organization_id", other.organizationId}, {"name", "Other Building"}});
    // The first organization's entry was renewed a moment ago and is still fresh, so the two
    // further reads come from the change of organization alone.
    runTask(AppContext::current().tenantSession().setActiveOrganization(other.organizationId));
    EXPECT_EQ(load().companyName, QStringLiteral("Other Org"));
    EXPECT_EQ(settingsReads(), 6);
}

TEST_F(DirectoryE2eTest, ASaveAnswersTheNextLoadsWithoutTheCloud)
{
    setOrganization({{"name", "Cloud Name"}});
    addBuilding({{"name", "Cloud Building"}});
    PropertySettings mine;
    mine.companyName = QStringLiteral("Typed Name");
    mine.buildingName = QStringLiteral("Typed Building");
    // The save fills the cache as well as the store. That is why the typed names win over the
    // cloud's for a load 29000 ms later, with no settings read at all.
    runTask(PropertySettingsService(state).save(mine));
    env.clock().advanceMs(29000);
    EXPECT_EQ(load(), mine);
    EXPECT_EQ(settingsReads(), 0);
    EXPECT_EQ(PropertySettingsService::readLocal(prefix()), mine);
}

TEST_F(DirectoryE2eTest, ALocalLogoSurvivesOnlyTheFirstMergeWithoutACloudLogo)
{
    setOrganization({{"name", "Acme"}});
    addBuilding({{"name", "North"}});
    storeLocal(QStringLiteral(".logo"), QStringLiteral("TE9DQUw="));
    EXPECT_EQ(load().logoBase64, QStringLiteral("TE9DQUw="));

    // Put back so that the second merge meets the same local logo as the first. This time the
    // cloud's lack of a logo counts, and the local one is cleared.
    storeLocal(QStringLiteral(".logo"), QStringLiteral("TE9DQUw="));
    env.clock().advanceMs(30000);
    EXPECT_EQ(load().logoBase64, QString());

    // A cloud logo is downloaded and kept with its path.
    const QString path = org + QStringLiteral("/branding/logo.png");
    uploadLogo(path);
    // The path begins with the organization's own id; a path under another organization's id is
    // not fetched, as the next test shows.
    ws.serviceUpdate(QStringLiteral("buildings"), QStringLiteral("organization_id=eq.") + org,
                     {{"logo_path", path}});
    // Without this step the load would return the cached settings that have no logo.
    env.clock().advanceMs(30000);
    const PropertySettings s = load();
    EXPECT_EQ(QByteArray::fromBase64(s.logoBase64.toLatin1()), pngBytes());
    EXPECT_EQ(s.logoPath, path);
}

TEST_F(DirectoryE2eTest, AFailedLogoDownloadKeepsTheLocalLogo)
{
    setOrganization({{"name", "Acme"}});
    // The missing object is asked for once and fails. The path in another organization's folder is
    // not requested, hence 0 downloads. Both cases end with the local logo.
    const struct {
        const char* name;
        QString path;
        int downloads;
    } cases[] = {
        {"missing object", org + QStringLiteral("/branding/missing.png"), 1},
        {"another organization's object",
         QStringLiteral("00000000-0000-0000-0000-000000000000/branding/logo.png"), 0},
    };
    addBuilding({{"name", "North"}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ws.serviceUpdate(QStringLiteral("buildings"), QStringLiteral("organization_id=eq.") + org,
                         {{"logo_path", c.path}});
        // Each case starts from the same local logo, whatever the load before it wrote.
        storeLocal(QStringLiteral(".logo"), QStringLiteral("TE9DQUw="));
        // Empties the log so that the count below belongs to this case alone.
        network->requests.clear();
        env.clock().advanceMs(30000);
        const PropertySettings s = load();
        EXPECT_EQ(s.logoBase64, QStringLiteral("TE9DQUw="));
        // The path is still the cloud's although the picture is the local one.
        EXPECT_EQ(s.logoPath, c.path);
        EXPECT_EQ(network->count("", QStringLiteral("/storage/v1/object")), c.downloads);
    }
}

TEST_F(DirectoryE2eTest, EveryCloudFailureGivesTheLocalValues)
{
    setOrganization({{"name", "Cloud Name"}});
    storeLocal(QStringLiteral(".company"), QStringLiteral("Local Name"));
    storeLocal(QStringLiteral(".website"), QStringLiteral("local.example"));
    // Taken before the first load as the measure for each failure below. It differs from the cloud
    // in the company name, so a load that did reach the cloud would be noticed.
    const PropertySettings local = PropertySettingsService::readLocal(prefix());

    // No building row yet: the local values, nothing cached or written.
    EXPECT_EQ(load(), local);
    EXPECT_FALSE(prefs().contains(prefix() + QStringLiteral(".cloud_initialized")));
    addBuilding({{"name", "North"}});

    const struct {
        const char* name;
        const char* path;
        int status;
    } faults[] = {
        {"organization read refused", "/rest/v1/organizations", 503},
        {"building read refused", "/rest/v1/buildings", 500},
        {"organization read forbidden", "/rest/v1/organizations", 403},
    };
    for (const auto& f : faults) {
        SCOPED_TRACE(f.name);
        FaultRule rule;
        rule.method = QStringLiteral("GET");
        rule.pathPrefix = QString::fromLatin1(f.path);
        // Ties the fault to a read that names this organization, so other requests do not use it
        // up.
        rule.match = org;
        rule.status = f.status;
        ws.addFault(rule); // taken by the one read it matches
        // The clock stands still throughout the loop. Had a failed load been cached, the next case
        // would not reach its fault.
        EXPECT_EQ(load(), local);
    }
    // Nothing of a failed step was cached, and every fault was taken: the cloud is read at once
    // when it answers again.
    EXPECT_EQ(load().companyName, QStringLiteral("Cloud Name"));

    // Signed out: no active organization, so the values kept for local mode.
    runTask(client().auth().signOut());
    // The prefix changes with the organization, and nothing was stored under the local one, so the
    // defaults come back rather than the organization's cached values.
    EXPECT_EQ(load(), PropertySettings{});
}
