#include "core/localization/app_strings.h"

#include <gtest/gtest.h>

// A Spanish locale of any country reads the Spanish texts, every other language the English
// ones; the website sentence is completed with the example address in both.
TEST(AppStringsLocaleTest, TextsFollowTheLanguageOnly)
{
    const struct {
        QLocale locale;
        bool es;
    } cases[] = {
        {QLocale(QLocale::Spanish, QLocale::Argentina), true},
        {QLocale(QStringLiteral("es")), true},
        {QLocale(QStringLiteral("es_MX")), true},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), false},
        {QLocale(QLocale::Portuguese), false},
        {QLocale(QStringLiteral("fr_FR")), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        const AppStrings strings(c.locale);
        EXPECT_EQ(strings.es(), c.es);
        EXPECT_EQ(strings.saveChanges(),
                  c.es ? QStringLiteral("GUARDAR CAMBIOS") : QStringLiteral("SAVE CHANGES"));
        EXPECT_EQ(strings.enterValidWebsite(),
                  (c.es ? QStringLiteral("Ingrese un sitio web válido, por ejemplo ")
                        : QStringLiteral("Enter a valid website, for example ")) +
                      AppStrings::ExampleWebsite);
    }
}
