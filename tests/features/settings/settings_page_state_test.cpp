/*
 * Tests the settings page's state object in local mode, without any QML: the web site rule, what a
 * save trims, writes and says, how a logo waits for a save, and the choice of language. open()
 * builds and loads a page; a test changes it through its setters, calls save() for the notice and
 * compares with stored(), which reads through a new service and not through the page. The file
 * picker and the link opener are replaced in the environment by fakes that supply or record the
 * answers. Two tests need no page, as they call static functions with a table of cases.
 */
#include "core/directory/property_settings_service.h"
#include "core/localization/app_locale_controller.h"
#include "core/saas/saas_test_support.h"
#include "features/settings/settings_page_state.h"
#include "support/fake_file_picker.h"
#include "support/png_bytes.h"
#include "support/recording_link_opener.h"

#include <QFile>
#include <QImage>

namespace {

// The settings page in local mode, loaded.
struct SettingsPageStateTest : SaasFixture {
    std::unique_ptr<SettingsPageState> page;
    QStringList notices;

    // A second call in one test replaces the page, which then knows only what was saved. The
    // notices are not cleared here, so they run on across pages.
    void open()
    {
        page = std::make_unique<SettingsPageState>();
        QObject::connect(page.get(), &PageState::notice,
                         [this](const QString& text, int) { notices.append(text); });
        runTask(page->loadSettings());
        ASSERT_FALSE(page->loading());
    }
    // Reads through a service of its own, so it shows what was written and not what the page's
    // fields hold.
    static PropertySettings stored() { return runTask(PropertySettingsService().load()); }
    // Saves and gives the one notice of the save.
    QString save()
    {
        // Cleared first, so the count below covers this save alone. A count other than one gives a
        // marker that no expected sentence equals.
        notices.clear();
        runTask(page->runSave());
        return notices.size() == 1 ? notices.first() : QStringLiteral("<%1 notices>").arg(notices.size());
    }
    void setLanguage(const char* code)
    {
        runTask(env.context().locale().setLanguage(QString::fromLatin1(code)));
    }
};

} // namespace

TEST(SettingsWebsiteRule, OnlyHttpAndHttpsAddressesWithAHostAreAcceptable)
{
    const struct {
        const char* text;
        bool acceptable;
    } cases[] = {
        {"https://acme.example", true},
        {"HTTP://Acme.Example/path?q=1", true},
        {"http://localhost:8080", true},
        {"", false},
        {"acme.example", false},
        {"www.acme.example/contact", false},
        {"https://", false},
        {"https:acme.example", false},
        {"file:///etc/passwd", false},
        {"ftp://acme.example", false},
        {"mailto:office@acme.example", false},
        {"javascript:alert(1)", false},
        {"https://acme example", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SettingsPageState::validWebsite(QString::fromUtf8(c.text)), c.acceptable) << c.text;
}

// The web site as typed, step by step: what OPEN WEBSITE allows and what a save says and writes.
TEST_F(SettingsPageStateTest, TheWebSiteDecidesOpeningAndSaving)
{
    open();
    // Opening and saving differ for a blank field: there is nothing to open, yet it may be saved,
    // since having no web site is allowed. Any other text must pass the web site rule for both.
    const struct {
        const char* typed;
        bool canOpen;
        bool saves;
    } steps[] = {
        {"", false, true},
        {"  ", false, true},
        {"acme.example", false, false},
        {"https://acme.example", true, true},
        {"  https://acme.example  ", true, true},
        {"file:///C:/Windows/notepad.exe", false, false},
    };
    for (const auto& step : steps) {
        const QString typed = QString::fromUtf8(step.typed);
        const PropertySettings before = stored();
        page->setWebsite(typed);
        EXPECT_EQ(page->canOpenWebsite(), step.canOpen) << step.typed;
        const QString said = save();
        if (step.saves) {
            EXPECT_EQ(said, QStringLiteral("Company settings saved locally.")) << step.typed;
            // "  " is stored as an empty string, and the address with spaces around it as the bare
            // address.
            EXPECT_EQ(stored().website, typed.trimmed()) << step.typed;
        } else {
            EXPECT_EQ(said,
                      QStringLiteral("Enter a valid website, for example https://www.example-property.com"))
                << step.typed;
            EXPECT_EQ(stored(), before) << "a refused web site wrote something: " << step.typed;
        }
    }
}

TEST_F(SettingsPageStateTest, SavedValuesAreTrimmedWhileTheFieldsKeepWhatWasTyped)
{
    open();
    EXPECT_EQ(page->companyName(), QStringLiteral("Vantorel"));
    page->setCompanyName(QStringLiteral("  Acme Residential "));
    page->setBuildingName(QStringLiteral(" North Tower"));
    page->setAddress(QStringLiteral("1 Main St  "));
    page->setPhone(QStringLiteral(" 555-0100 "));
    // The leading tab counts as white space and is trimmed like the spaces.
    page->setEmail(QStringLiteral("\toffice@acme.example "));
    page->setWebsite(QStringLiteral(" https://acme.example "));
    EXPECT_EQ(save(), QStringLiteral("Company settings saved locally."));

    const PropertySettings s = stored();
    EXPECT_EQ(s.companyName, QStringLiteral("Acme Residential"));
    EXPECT_EQ(s.buildingName, QStringLiteral("North Tower"));
    EXPECT_EQ(s.address, QStringLiteral("1 Main St"));
    EXPECT_EQ(s.phone, QStringLiteral("555-0100"));
    EXPECT_EQ(s.email, QStringLiteral("office@acme.example"));
    EXPECT_EQ(s.website, QStringLiteral("https://acme.example"));
    // The save trims what it writes and leaves the fields alone, so text does not change under the
    // user who typed it.
    EXPECT_EQ(page->companyName(), QStringLiteral("  Acme Residential "));
    EXPECT_EQ(page->email(), QStringLiteral("\toffice@acme.example "));

    // A second page reads back what was saved.
    open();
    // The first page held this address with two trailing spaces; the new page shows the trimmed
    // one, so it comes from storage.
    EXPECT_EQ(page->address(), QStringLiteral("1 Main St"));
}

TEST_F(SettingsPageStateTest, TheLogoChangesOnlyThePageUntilASave)
{
    PropertySettings s;
    // A path without image data, stored before the page opens so that loading picks it up.
    s.logoPath = QStringLiteral("org/buildings/b/logo.png");
    runTask(PropertySettingsService().save(s));
    open();
    EXPECT_TRUE(page->hasLogo()) << "a logo path alone offers REMOVE LOGO";

    const QString file = env.dir() + QStringLiteral("/logo.png");
    const QByteArray png = pngBytes(QImage(4, 4, QImage::Format_RGB32));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(png) == png.size());
    out.close();
    auto picker = std::make_unique<FakeFilePicker>(file);
    // The environment takes ownership of the picker, so this plain pointer is kept to read the
    // requests. It is valid only until the next setFilePicker, which happens in the loop below.
    FakeFilePicker* dialog = picker.get();
    env.env().setFilePicker(std::move(picker));
    runTask(page->runPickLogo());
    ASSERT_EQ(dialog->requests().size(), 1);
    EXPECT_TRUE(dialog->requests().first().nameFilters.first().contains(QStringLiteral("*.webp")));
    EXPECT_EQ(page->logoBase64(), QString::fromLatin1(png.toBase64()));
    EXPECT_EQ(page->logoPath(), s.logoPath) << "choosing a logo keeps the path";
    EXPECT_TRUE(stored().logoBase64.isEmpty()) << "nothing is saved before SAVE SETTINGS";

    // A cancelled choice and an unreadable file change nothing.
    for (const std::optional<QString>& answer :
         {std::optional<QString>(), std::optional(env.dir() + "/gone.png")}) {
        // The empty optional stands for a cancelled dialog, the other answer for a file that does
        // not exist. After both, the logo chosen earlier must still be on the page.
        env.env().setFilePicker(std::make_unique<FakeFilePicker>(answer));
        runTask(page->runPickLogo());
        EXPECT_EQ(page->logoBase64(), QString::fromLatin1(png.toBase64()));
    }

    // Image and path must both go from the page: a path alone is enough to make hasLogo() true, as
    // checked above.
    page->removeLogo();
    EXPECT_FALSE(page->hasLogo());
    EXPECT_TRUE(page->logoPath().isEmpty());
    EXPECT_EQ(stored().logoPath, s.logoPath) << "the letterheads keep the logo until a save";
    save();
    // Only now does the removal reach storage, again for both the path and the image.
    EXPECT_EQ(stored().logoPath, QString());
    EXPECT_EQ(stored().logoBase64, QString());
}

TEST_F(SettingsPageStateTest, OpenWebsiteOpensOnlyAnAcceptableAddressAndTellsNothing)
{
    auto opener = std::make_unique<RecordingLinkOpener>();
    // Kept because the opener moves into the environment on the next line, while its recorded
    // links are needed to the end.
    RecordingLinkOpener* links = opener.get();
    env.env().setLinkOpener(std::move(opener));
    open();
    for (const char* typed : {"", "acme.example", "file:///etc/passwd", "javascript:alert(1)"}) {
        page->setWebsite(QString::fromLatin1(typed));
        // Called directly, as if no button stood in the way: openWebsite() applies the web site
        // rule itself and passes none of these on.
        page->openWebsite();
    }
    EXPECT_TRUE(links->links().isEmpty());

    page->setWebsite(QStringLiteral("  https://acme.example/about "));
    page->openWebsite();
    ASSERT_EQ(links->links().size(), 1);
    // The opener receives the address without the spaces around it.
    EXPECT_EQ(links->links().first(), QUrl(QStringLiteral("https://acme.example/about")));
    links->answer(RecordingLinkOpener::Answer::Fails);
    page->openWebsite();
    // Nothing has cleared the notices since the page opened, so this covers the refused addresses,
    // the opened one and the one the opener failed on.
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_EQ(page->error(), QString());
}

TEST_F(SettingsPageStateTest, SpanishIsChosenAtOnceAndSurvivesARestart)
{
    open();
    EXPECT_EQ(save(), QStringLiteral("Company settings saved locally."));
    runTask(page->chooseLanguage(QStringLiteral("es")));
    EXPECT_TRUE(stringsOf().es());
    // Same page, same save: only the language chosen in between differs. The refusal of a bad web
    // site below follows the language as well.
    EXPECT_EQ(save(), QStringLiteral("Configuración de la empresa guardada localmente."));
    page->setWebsite(QStringLiteral("acme.example"));
    EXPECT_EQ(save(),
              QStringLiteral("Ingrese un sitio web válido, por ejemplo https://www.example-property.com"));

    // The page is dropped before the restart so that it does not live on across it. initialize()
    // then has to find the language in storage.
    page.reset();
    restart();
    runTask(env.context().locale().initialize());
    EXPECT_EQ(env.context().locale().languageCode(), QStringLiteral("es"));
}

// A cloud failure's text loses its first "Exception: " only, wherever it stands.
TEST(SettingsCloudPendingMessage, RemovesOnlyTheFirstExceptionWord)
{
    // The function is static, but its sentence follows the current language, so an environment
    // must exist before it is called.
    TestEnv env;
    // The word is looked for anywhere, not just at the start: "Logo upload: Exception: quota
    // reached" becomes "Logo upload: quota reached". Only one goes, so "Exception: a Exception: b"
    // keeps its second, and a text without the word passes unchanged.
    const struct {
        const char* failure;
        const char* english;
    } cases[] = {
        {"Exception: Upload refused", "Saved locally. Cloud update pending: Upload refused"},
        {"Logo upload: Exception: quota reached",
         "Saved locally. Cloud update pending: Logo upload: quota reached"},
        {"Exception: a Exception: b", "Saved locally. Cloud update pending: a Exception: b"},
        {"new row violates row-level security policy",
         "Saved locally. Cloud update pending: new row violates row-level security policy"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SettingsPageState::cloudPendingMessage(QString::fromUtf8(c.failure)),
                  QString::fromUtf8(c.english));

    runTask(env.context().locale().setLanguage(QStringLiteral("es")));
    // The word goes in Spanish too, while the failure's own text stays in the language it came in.
    EXPECT_EQ(SettingsPageState::cloudPendingMessage(QStringLiteral("Logo upload: Exception: quota reached")),
              QStringLiteral(
                  "Guardado localmente. Actualización de la nube pendiente: Logo upload: quota reached"));
}
