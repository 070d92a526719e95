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

// A sentence with values inside reads as its row's Spanish, each value read on its own (a value
// that is itself a sentence of the table is translated, a path or a name is kept). The workspace's
// own refusals read the same way. Only rows whose ends pin the value are patterns: "Version %1" or
// "%1 residents" would translate half of any sentence beginning or ending alike.
TEST(AppStringsFailureTest, SentencesWithValuesReadInSpanishWithTheirValues)
{
    const struct {
        QString english;
        QString spanish;
    } cases[] = {
        {u"Could not read /tmp/a b.png."_qs, u"No se pudo leer /tmp/a b.png."_qs},
        {AppError::generic(u"Could not copy the photo to C:\\Fotos\\4B.jpg."_qs).text(),
         u"No se pudo copiar la foto a C:\\Fotos\\4B.jpg."_qs},
        // Two values, the second a sentence of the table with its kind word.
        {u"Could not start xdg-open: Exception: Cloud workspace is not connected."_qs,
         u"No se pudo iniciar xdg-open: El espacio de trabajo en la nube no está conectado."_qs},
        // A value that is itself a sentence with a value.
        {u"The photo a.jpg could not be read: Could not read a.jpg."_qs,
         u"No se pudo leer la foto a.jpg: No se pudo leer a.jpg."_qs},
        // A stored word as a value reads as its row.
        {u"More than one roster row is named Ana in Porter."_qs,
         u"Hay más de una fila de personal llamada Ana en Portero."_qs},
        // A value holding "%2" is put in as it is.
        {u"Could not start %2: disk"_qs, u"No se pudo iniciar %2: disk"_qs},
        // A wrapper with a detail after ": ", and one whose detail is not in the table.
        {u"Unable to save PDF: Could not write /x.pdf."_qs,
         u"No se pudo guardar el PDF: No se pudo escribir /x.pdf."_qs},
        {u"Unable to save PDF: disk full"_qs, u"No se pudo guardar el PDF: disk full"_qs},
        // The workspace's own refusals, one with a value, one under "Bad state: ".
        {u"Unknown notification channel \"fax\""_qs, u"Canal de notificación desconocido \"fax\""_qs},
        {u"Bad state: Only front desk staff of this organization can hand over parcels."_qs,
         u"Estado no válido: Solo el personal de recepción de esta organización puede entregar paquetes."_qs},
        {u"This parcel was already handed over."_qs, u"Este paquete ya se entregó."_qs},
        // Near misses stay as they are.
        {u"Could not read a.png"_qs, u"Could not read a.png"_qs},
        {u"Could not reada.png."_qs, u"Could not reada.png."_qs},
        {u"Version 2 is not supported."_qs, u"Version 2 is not supported."_qs},
        {u"Could not load residents"_qs, u"Could not load residents"_qs},
        {u"Apartment 4B was removed by another user."_qs, u"Apartment 4B was removed by another user."_qs},
    };
    const AppStrings spanish(QLocale(QStringLiteral("es")));
    const AppStrings english(QLocale(QLocale::English, QLocale::UnitedStates));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.english.toStdString());
        EXPECT_EQ(spanish.failure(c.english), c.spanish);
        EXPECT_EQ(english.failure(c.english), c.english);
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
        // A kind word behind words of no row: its detail is read all the same, no kind word stays.
        {u"Sync failed: Exception: Cloud workspace is not connected."_qs,
         u"Sync failed: El espacio de trabajo en la nube no está conectado."_qs},
        {u"Pad check: Bad state: Please sign on the Topaz pad first."_qs,
         u"Pad check: Estado no válido: Firme primero en el panel Topaz."_qs},
        // The directory card keeps the state word, which reads in Spanish with its sentence.
        {u"Bad state: No cloud directory data is available to download."_qs,
         u"Estado no válido: No hay datos del directorio en la nube para descargar."_qs},
        // The schedule stores' own sentences.
        {AppError::generic(u"Connect to the company cloud to load staff schedules."_qs).text(),
         u"Conéctese a la nube de la empresa para cargar los horarios del personal."_qs},
        {AppError::generic(u"Select a company workspace to manage porter tasks."_qs).text(),
         u"Seleccione un espacio de trabajo de la empresa para gestionar las tareas de los porteros."_qs},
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

// A sentence taken from the table in Spanish reads back to its English, which the other language
// reads the failure from; anything else stays as it is.
TEST(AppStringsFailureTest, ASpanishSentenceOfTheTableReadsBackToItsEnglish)
{
    const AppStrings spanish(QLocale(QStringLiteral("es")));
    EXPECT_EQ(AppStrings::englishOf(spanish.vdUnavailable()),
              AppStrings(QLocale(QLocale::English, QLocale::UnitedStates)).vdUnavailable());
    EXPECT_EQ(AppStrings::englishOf(u"Algo salió mal."_qs), PageState::UnknownFailure);
    EXPECT_EQ(AppStrings::englishOf(u"disco lleno"_qs), u"disco lleno"_qs);
    EXPECT_EQ(AppStrings::englishOf(QString()), QString());
}
