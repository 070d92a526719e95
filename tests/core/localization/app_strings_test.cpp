#include "core/localization/app_strings.h"

#include <gtest/gtest.h>

namespace {

struct TextCase {
    const char* name;
    QString (AppStrings::*text)() const;
    QString english;
    QString spanish;
};

void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.name;
}

class AppStringsTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(AppStringsTest, EnglishAndSpanishAsWritten)
{
    const auto& c = GetParam();
    EXPECT_EQ((AppStrings(QLocale(QLocale::English)).*c.text)(), c.english);
    EXPECT_EQ((AppStrings(QLocale(QLocale::Spanish)).*c.text)(), c.spanish);
    EXPECT_EQ((AppStrings(QLocale(QStringLiteral("es_MX"))).*c.text)(), c.spanish);
    EXPECT_EQ((AppStrings(QLocale(QStringLiteral("fr_FR"))).*c.text)(), c.english);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, AppStringsTest,
    ::testing::Values(
        TextCase{"preparingWorkspace", &AppStrings::preparingWorkspace,
                 QStringLiteral("Preparing your workspace…"),
                 QStringLiteral("Preparando su espacio de trabajo…")},
        TextCase{"workOrders", &AppStrings::workOrders, QStringLiteral("Work Orders"),
                 QStringLiteral("Órdenes de Trabajo")},
        TextCase{"frontDesk", &AppStrings::frontDesk, QStringLiteral("Front Desk / Concierge"),
                 QStringLiteral("Recepción / Conserjería")},
        TextCase{"liveNotificationsWaiting", &AppStrings::liveNotificationsWaiting,
                 QStringLiteral("Connecting live notifications…"),
                 QStringLiteral("Conectando notificaciones en tiempo real…")},
        TextCase{"newLabel", &AppStrings::newLabel, QStringLiteral("new"), QStringLiteral("nuevas")},
        TextCase{"saveChanges", &AppStrings::saveChanges, QStringLiteral("SAVE CHANGES"),
                 QStringLiteral("GUARDAR CAMBIOS")},
        TextCase{"apartmentPrefix", &AppStrings::apartmentPrefix, QStringLiteral("Apartment "),
                 QStringLiteral("Apartamento ")},
        TextCase{
            "enterValidWebsite", &AppStrings::enterValidWebsite,
            QStringLiteral("Enter a valid website, for example https://www.example-property.com"),
            QStringLiteral("Ingrese un sitio web válido, por ejemplo https://www.example-property.com")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AppStringsLocaleTest, EsFollowsTheLanguageOnly)
{
    EXPECT_TRUE(AppStrings(QLocale(QLocale::Spanish, QLocale::Argentina)).es());
    EXPECT_TRUE(AppStrings(QLocale(QStringLiteral("es"))).es());
    EXPECT_FALSE(AppStrings(QLocale(QLocale::English, QLocale::UnitedKingdom)).es());
    EXPECT_FALSE(AppStrings(QLocale(QLocale::Portuguese)).es());
}

} // namespace
