/*
 * Loads the settings page's QML into a window and checks what a user sees: the cards' widths and
 * order, which buttons are enabled, the logo preview and the texts in both languages. open()
 * builds a new harness and waits until the page state has stopped loading; it must run before any
 * item is looked up. The tests then find items by object name, click or type, and wait for the
 * outcome, because saves, picks and language changes finish after the call that starts them.
 * Screenshots are taken along the way.
 */
#include "features/settings/settings_page_state.h"

#include "core/saas/saas_test_support.h"
#include "support/fake_file_picker.h"
#include "support/png_bytes.h"
#include "support/qml_page_test.h"
#include "support/qml_screen_language.h"

#include <QFile>
#include <QImage>
#include <QQuickItem>

#include <algorithm>

namespace {

// The settings page as the shell opens it, in local mode at 1440 × 900.
struct SettingsPageQmlSmokeTest : SaasFixture, QmlPageTest {
    // Set by open(), which also replaces the harness, so a pointer to an item found before a
    // second open() must not be used after it.
    QQuickItem* page = nullptr;

    void open(const QSize size = QSize(1440, 900))
    {
        qml = std::make_unique<QmlHarness>(size);
        page = qobject_cast<QQuickItem*>(qml->load(QStringLiteral("Korvalinde.Home.ShellSettingsPage"),
                                                   {{"width", size.width()}, {"height", size.height()}}));
        // state() goes through this pointer, so the check has to come before the wait below; the
        // cast gives null when the loaded root is no item.
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(qml->waitFor([&] { return !state()->loading(); }));
        qml->settle();
    }
    SettingsPageState* state() const { return page->property("pageState").value<SettingsPageState*>(); }
    bool enabled(const char* name) const
    {
        // The object found is used at once, so the name must belong to an item that exists at this
        // moment.
        return qml->findObject(QString::fromLatin1(name))->property("enabled").toBool();
    }
    QString label(const char* name) const
    {
        return qml->findObject(QString::fromLatin1(name))->property("label").toString();
    }
    void scrollToEnd()
    {
        QQuickItem* list = qml->find(QStringLiteral("settingsList"));
        // The furthest scroll position that still fills the view: content 1500 high in a list 900
        // high gives 600.
        list->setProperty("contentY", list->property("contentHeight").toReal() - list->height());
        qml->settle();
    }
    void choose(const char* language)
    {
        QObject* list = qml->findObject(QStringLiteral("languageChoice"));
        // Calls the list's "chosen" directly instead of opening it and clicking a row.
        // invokeMethod returns false when nothing of that name takes a string, and the helper ends
        // there.
        ASSERT_TRUE(QMetaObject::invokeMethod(list, "chosen", Q_ARG(QString, QString::fromLatin1(language))));
        // Waits until the strings agree with the choice: for "es" the right side is true and es()
        // must be true, for "en" both must be false.
        ASSERT_TRUE(qml->waitFor([&] { return stringsOf().es() == (qstrcmp(language, "es") == 0); }));
        qml->settle();
    }
};

} // namespace

// The cards take the page's width, so the user access card is wide enough for its one-row invite
// form on a wide window, and stacks it on a narrow one.
TEST_F(SettingsPageQmlSmokeTest, TheUserAccessCardIsWideOnAWideWindow)
{
    for (const auto& [width, wide] : {std::pair{1440, true}, std::pair{1000, false}}) {
        SCOPED_TRACE(width);
        // A new page for each width, so the layout is judged as it opens at that size and not
        // after a resize.
        open(QSize(width, 900));
        QQuickItem* card = qml->find(QStringLiteral("accessManagementPage"));
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->property("wide").toBool(), wide) << card->width();
        for (const char* name : {"accessManagementPage", "languageCard", "companyPropertyCard"}) {
            QQuickItem* item = qml->find(QString::fromLatin1(name));
            // The right edge is mapped into the page's coordinates, so a card's nesting plays no
            // part. At width 1000 it may lie at 982 at most.
            EXPECT_LE(item->mapToItem(page, QPointF(item->width(), 0)).x(), width - 18) << name;
        }
        // Both widths take the 60: 1440 expects a card of 1380 and 1000 one of 940, give or take
        // one pixel.
        EXPECT_NEAR(card->width(), width - (width >= 1000 ? 60 : 36), 1);
    }
}

// The cards in their order, the web site rule on OPEN WEBSITE and a local save's message.
TEST_F(SettingsPageQmlSmokeTest, TheCardsTheWebSiteAndALocalSave)
{
    open();
    // The names below are listed from top to bottom, so their tops, all in the page's coordinates,
    // must come out in rising order.
    QList<qreal> tops;
    for (const char* name :
         {"saasBootstrapCard", "accessManagementPage", "languageCard", "companyPropertyCard", "aboutCard"})
        tops.append(qml->find(QString::fromLatin1(name))->mapToItem(page, QPointF()).y());
    EXPECT_TRUE(std::is_sorted(tops.begin(), tops.end())) << "the cards are out of order";
    EXPECT_FALSE(shown("cloudDirectorySyncCard")) << "the sync card takes no room without a cloud";
    EXPECT_EQ(text("languageTitle"), QStringLiteral("Language"));
    EXPECT_EQ(label("languageChoice"), QStringLiteral("Language"));
    EXPECT_FALSE(shown("removeLogoButton"));
    EXPECT_TRUE(shown("logoFallback"));

    EXPECT_FALSE(enabled("openWebsiteButton"));
    ASSERT_TRUE(qml->setText(QStringLiteral("websiteField"), QStringLiteral("acme.example")));
    EXPECT_FALSE(enabled("openWebsiteButton"));
    ASSERT_TRUE(qml->setText(QStringLiteral("websiteField"), QStringLiteral("https://acme.example")));
    EXPECT_TRUE(enabled("openWebsiteButton"));
    ASSERT_TRUE(qml->setText(QStringLiteral("addressField"), QStringLiteral(" 1 Main St ")));
    shoot(QStringLiteral("settings_page_en_1440x900.png"));

    // Scrolling first brings the end of the list into the window, where the click on the save
    // button can reach it.
    scrollToEnd();
    shoot(QStringLiteral("settings_page_en_1440x900_end.png"));
    ASSERT_TRUE(qml->click(QStringLiteral("saveSettingsButton")));
    // The notice arrives some time after the click, so an empty text means the save has not
    // reported yet.
    ASSERT_TRUE(qml->waitFor([&] { return text("settingsNoticeText") != QString(); }));
    EXPECT_EQ(text("settingsNoticeText"), QStringLiteral("Company settings saved locally."));
    EXPECT_EQ(text("addressField"), QStringLiteral(" 1 Main St ")) << "the field keeps what was typed";
}

// A chosen logo shows at once; REMOVE LOGO brings the building icon back at once.
TEST_F(SettingsPageQmlSmokeTest, TheLogoPreviewFollowsUploadAndRemove)
{
    const QString file = env.dir() + QStringLiteral("/logo.png");
    QImage image(40, 20, QImage::Format_RGB32);
    // A new QImage has undefined pixels; the fill gives the preview a known picture.
    image.fill(Qt::darkCyan);
    const QByteArray png = pngBytes(image);
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(png) == png.size());
    out.close();
    // The picker must be in place before the upload button is clicked, since the click asks it for
    // a file.
    env.env().setFilePicker(std::make_unique<FakeFilePicker>(file));
    open();

    ASSERT_TRUE(qml->click(QStringLiteral("uploadLogoButton")));
    ASSERT_TRUE(qml->waitFor([&] { return shown("logoImage") && shown("removeLogoButton"); }));
    // The fallback icon has its own wait, so a failure tells whether the logo did not come or the
    // icon did not go.
    ASSERT_TRUE(qml->waitFor([&] { return !shown("logoFallback"); }));
    ASSERT_TRUE(qml->click(QStringLiteral("removeLogoButton")));
    // Removing reads no file, so settling is enough here and no condition has to be waited for.
    qml->settle();
    EXPECT_TRUE(shown("logoFallback"));
    EXPECT_FALSE(shown("logoImage"));
    EXPECT_FALSE(shown("removeLogoButton"));
}

// Español turns every translated text of the page at once, the list's label included, and back.
TEST_F(SettingsPageQmlSmokeTest, EspanolSwitchesEveryTextAtOnce)
{
    open();
    // The language changes on the page already open; nothing is loaded again before the texts are
    // compared.
    choose("es");
    EXPECT_EQ(text("languageTitle"), QStringLiteral("Idioma"));
    EXPECT_EQ(label("languageChoice"), QStringLiteral("Idioma"));
    EXPECT_EQ(text("companyPropertyTitle"), QStringLiteral("Empresa y Propiedad"));
    EXPECT_EQ(text("saveSettingsButton"), QStringLiteral("GUARDAR CONFIGURACIÓN"));
    EXPECT_EQ(label("websiteField"), QStringLiteral("Sitio Web de la Empresa"));
    // The list of English texts must be empty; joining it makes a failure print the texts that
    // stayed English. The name passed along is the company name a fresh page holds, which is data
    // and has no translation.
    EXPECT_EQ(englishTextsShown(qml->window(), {QStringLiteral("Vantorel")})
                  .join(QStringLiteral(" | "))
                  .toStdString(),
              "");
    EXPECT_EQ(textsCutShown(qml->window()).join(QStringLiteral(" | ")).toStdString(), "");
    shoot(QStringLiteral("settings_page_es_1440x900.png"));

    scrollToEnd();
    // Looked at again after scrolling, because this check covers what the window shows and the end
    // of the page has only now come into view.
    EXPECT_EQ(englishTextsShown(qml->window(), {QStringLiteral("Vantorel")})
                  .join(QStringLiteral(" | "))
                  .toStdString(),
              "");
    shoot(QStringLiteral("settings_page_es_1440x900_end.png"));
    ASSERT_TRUE(qml->click(QStringLiteral("saveSettingsButton")));
    ASSERT_TRUE(qml->waitFor([&] { return text("settingsNoticeText") != QString(); }));
    EXPECT_EQ(text("settingsNoticeText"), QStringLiteral("Configuración de la empresa guardada localmente."));

    choose("en");
    EXPECT_EQ(label("languageChoice"), QStringLiteral("Language"));
    EXPECT_EQ(text("saveSettingsButton"), QStringLiteral("SAVE SETTINGS"));
}
