#include "core/localization/app_strings.h"

#include "core/front_desk/parcel_handover_service.h"
#include "core/page_state.h"
#include "platform/app_error.h"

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

// A failure a service raises in English reads in Spanish with Spanish chosen: a whole sentence of
// the table, its kind word dropped or translated, and "<fixed text>: <detail>" piece by piece. What
// the table does not hold stays as it is, and in English nothing changes.
TEST(AppStringsFailureTest, ServiceFailuresReadInSpanishAndStayAsTheyAreInEnglish)
{
    const struct {
        QString english;
        QString spanish;
    } cases[] = {
        {AppError::state(ParcelHandoverService::NotConnectedMessage).text(),
         u"Estado no válido: Conéctese a la cuenta en la nube de su empresa para guardar un recibo firmado."_qs},
        {AppError::generic(u"Resident record was not found."_qs).text(),
         u"No se encontró el registro del residente."_qs},
        {AppError::format(u"Cloud attachments must be JPG, PNG, WebP, or PDF."_qs).text(),
         u"Los adjuntos en la nube deben ser JPG, PNG, WebP o PDF."_qs},
        {PageState::UnknownFailure, u"Algo salió mal."_qs},
        // A row with "%1" after its fixed text, holding a failure with its own kind word.
        {u"Excel export failed: Bad state: Cloud storage is not connected."_qs,
         u"No se pudo exportar a Excel: Estado no válido: El almacenamiento en la nube no está conectado."_qs},
        // A row alone before ": ", its detail translated on its own.
        {u"Status: Exception: Cloud workspace is not connected."_qs,
         u"Estado: El espacio de trabajo en la nube no está conectado."_qs},
        // A fixed text the table holds around a detail it does not: the detail as it came.
        {u"Excel export failed: disk full"_qs, u"No se pudo exportar a Excel: disk full"_qs},
        {u"Bad state: The SigWeb service refused."_qs, u"Estado no válido: The SigWeb service refused."_qs},
        // Nothing the table holds.
        {u"Invalid login credentials"_qs, u"Invalid login credentials"_qs},
        {u"Server answered 503: try later."_qs, u"Server answered 503: try later."_qs},
        {QString(), QString()},
        // Already in Spanish.
        {u"No se pudo exportar a Excel: disco lleno"_qs, u"No se pudo exportar a Excel: disco lleno"_qs},
    };
    const AppStrings spanish(QLocale(QStringLiteral("es")));
    const AppStrings english(QLocale(QLocale::English, QLocale::UnitedStates));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.english.toStdString());
        EXPECT_EQ(spanish.failure(c.english), c.spanish);
        EXPECT_EQ(english.failure(c.english), c.english);
    }
}
