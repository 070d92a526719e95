/*
 * Drives the settings page's state against a cloud backend: values set on the page are saved, then
 * read back from the organization and building rows and from the storage object of the logo. The
 * fixture signs in, makes the organization active and only then builds and loads the page, so a
 * test starts with a loaded page. Notices gather in one list that the save helper clears and
 * reads, which ties an expected sentence to a single save. One test follows a save that succeeds
 * and then the logo's removal; the other has the organization's PATCH refused and compares the
 * local copy with the row.
 */
#include "core/app_context.h"
#include "core/directory/property_settings_service.h"
#include "core/directory/supabase_directory_repository.h"
#include "core/localization/app_locale_controller.h"
#include "core/saas/data/data_e2e_fixture.h"
#include "core/saas/tenant/tenant_session.h"
#include "features/settings/settings_page_state.h"
#include "platform/backend/storage_client.h"
#include "support/fake_file_picker.h"
#include "support/png_bytes.h"

#include <QFile>
#include <QImage>

namespace {

// The organization's owner signed in with the organization active, the settings page loaded.
struct SettingsPageE2eTest : DataE2eFixture {
    QString org;
    std::unique_ptr<SettingsPageState> page;
    QStringList notices;

    // The order matters: the page loads its settings for the active organization, so the sign-in
    // and setActiveOrganization must both be done before the page is built.
    void SetUp() override
    {
        DataE2eFixture::SetUp();
        signIn(workspace.manager);
        org = workspace.organizationId;
        runTask(AppContext::current().tenantSession().setActiveOrganization(org));
        page = std::make_unique<SettingsPageState>();
        // Connected before loadSettings, so a notice raised while loading is recorded too; the
        // second argument of the signal is ignored.
        QObject::connect(page.get(), &PageState::notice,
                         [this](const QString& text, int) { notices.append(text); });
        runTask(page->loadSettings());
    }
    // Gives the text of the save's one notice. No notice or several give a marker such as "<2
    // notices>", which equals no expected sentence, so the caller's comparison fails with the
    // count in view.
    QString save()
    {
        notices.clear();
        runTask(page->runSave());
        return notices.size() == 1 ? notices.first() : QStringLiteral("<%1 notices>").arg(notices.size());
    }
    QJsonObject organization()
    {
        return ws.serviceSelect("organizations", "id=eq." + org).first().toObject();
    }
    QJsonArray buildings() { return ws.serviceSelect("buildings", "organization_id=eq." + org); }
    bool objectExists(const QString& path)
    {
        // Only status 200 counts as present. The path is encoded before it joins the URL.
        return serviceRequest("GET", QStringLiteral("/storage/v1/object/organization-assets/") +
                                         QString::fromLatin1(storageEncodePath(path)))
                   .status == 200;
    }
    // Brings the logo in by the page's own picking step, with a fake picker that answers with the
    // file written here. A failed ASSERT leaves this helper only; the calling test goes on.
    void pickLogo(const QByteArray& bytes)
    {
        const QString file = env.dir() + QStringLiteral("/logo.png");
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
        // Closing flushes the buffered bytes. The page reads the file by its path next and could
        // otherwise find it short.
        out.close();
        env.env().setFilePicker(std::make_unique<FakeFilePicker>(file));
        runTask(page->runPickLogo());
        ASSERT_EQ(page->logoBase64(), QString::fromLatin1(bytes.toBase64()));
    }
};

} // namespace

// A save reaches the organization's row, its building and the logo object, and every reader of
// the settings (letterheads, shell, dashboard) gets the new values at once.
TEST_F(SettingsPageE2eTest, ASaveReachesTheOrganizationTheBuildingAndTheLogoObject)
{
    // The values carry stray spaces on purpose: " 1 Main St" must reach the row as "1 Main St".
    page->setCompanyName(QStringLiteral(" Acme Residential "));
    page->setBuildingName(QStringLiteral("North Tower "));
    page->setAddress(QStringLiteral(" 1 Main St"));
    page->setPhone(QStringLiteral("555-0100 "));
    page->setEmail(QStringLiteral(" office@acme.example"));
    page->setWebsite(QStringLiteral(" https://acme.example "));
    const QByteArray png = pngBytes(QImage(8, 8, QImage::Format_RGB32));
    pickLogo(png);
    EXPECT_EQ(save(), QStringLiteral("Company settings saved to the cloud."));

    const QJsonObject o = organization();
    EXPECT_EQ(o["name"].toString(), QStringLiteral("Acme Residential"));
    EXPECT_EQ(o["website"].toString(), QStringLiteral("https://acme.example"));
    EXPECT_EQ(o["address"].toString(), QStringLiteral("1 Main St"));
    EXPECT_EQ(o["phone"].toString(), QStringLiteral("555-0100"));
    EXPECT_EQ(o["email"].toString(), QStringLiteral("office@acme.example"));
    // Exactly one row is required before first() is read, so a save that added a second building
    // stops here.
    ASSERT_EQ(buildings().size(), 1);
    const QJsonObject building = buildings().first().toObject();
    EXPECT_EQ(building["name"].toString(), QStringLiteral("North Tower"));
    // The expected path contains the building's id, so it can be built only after the row is read.
    // Both rows must hold this same path, and an object must exist under it.
    const QString logo =
        SupabaseDirectoryRepository::logoPath(org, building["id"].toString(), QStringLiteral("png"));
    EXPECT_EQ(building["logo_path"].toString(), logo);
    EXPECT_EQ(o["logo_path"].toString(), logo);
    EXPECT_TRUE(objectExists(logo));

    const PropertySettings read = runTask(PropertySettingsService().load());
    EXPECT_EQ(read.companyName, QStringLiteral("Acme Residential"));
    EXPECT_EQ(read.logoBase64, QString::fromLatin1(png.toBase64()));
    EXPECT_EQ(page->logoPath(), QString()) << "the page keeps the path it had";

    // REMOVE LOGO then a save clears the logo everywhere.
    page->removeLogo();
    // The language changes between two saves of the same page, so the second notice shows that its
    // text is chosen at the time of the save.
    runTask(AppContext::current().locale().setLanguage(QStringLiteral("es")));
    EXPECT_EQ(save(), QStringLiteral("Configuración de la empresa guardada en la nube."));
    EXPECT_TRUE(organization()["logo_path"].isNull());
    EXPECT_FALSE(objectExists(logo));
    EXPECT_EQ(runTask(PropertySettingsService().load()).logoBase64, QString());
}

// A refused cloud write keeps the local copy and tells the server's words, less their first
// "Exception: ", in both languages.
TEST_F(SettingsPageE2eTest, ACloudFailureKeepsTheLocalCopyAndTellsTheFailure)
{
    // In the first case the word "Exception: " stands twice and only the leading one goes; in the
    // second it stands once, in the middle, and goes from there. The Spanish case translates the
    // sentence but not the server's words.
    const struct {
        const char* language;
        // Pasted unescaped into a JSON string below, so it must hold no quote or backslash.
        const char* serverMessage;
        const char* shown;
    } cases[] = {
        {"en", "Exception: Company row refused: Exception: try later",
         "Saved locally. Cloud update pending: Company row refused: Exception: try later"},
        {"en", "Company row refused: Exception: try later",
         "Saved locally. Cloud update pending: Company row refused: try later"},
        {"en", "permission denied for table organizations",
         "Saved locally. Cloud update pending: permission denied for table organizations"},
        {"es", "Exception: permission denied for table organizations",
         "Guardado localmente. Actualización de la nube pendiente: permission denied for table "
         "organizations"},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A new name for each round, "Acme 1" to "Acme 4", so the copy kept by an earlier round
        // can't satisfy the checks of a later one.
        const QString company = QStringLiteral("Acme %1").arg(++n);
        const QByteArray body = QByteArray(R"({"message":")") + c.serverMessage + R"("})";
        const QString fault = faults.failRequests(QStringLiteral("PATCH"),
                                                  QStringLiteral("/rest/v1/organizations"), org, 403, body);
        runTask(AppContext::current().locale().setLanguage(QString::fromLatin1(c.language)));
        page->setCompanyName(company);
        EXPECT_EQ(save(), QString::fromUtf8(c.shown));
        // Lifted before the next round sets a fault with its own message, so one fault at a time
        // is in force.
        faults.lift(fault);
        // The two checks belong together: the new name is in the local copy and not in the
        // organization's row, which is the state the notice calls pending.
        EXPECT_EQ(PropertySettingsService::readLocal(runTask(PropertySettingsService::prefix())).companyName,
                  company);
        EXPECT_NE(organization()["name"].toString(), company);
    }
}
