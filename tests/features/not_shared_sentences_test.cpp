/*
 * Builds the sentence each of four record kinds shows when the cloud refuses a record for good,
 * then checks it with Spanish chosen. One fixed incident, unit inspection, property inspection and
 * resident are rebuilt for every reason, so the sentences differ by reason alone. Each must hold
 * both the expected reason text and the Spanish clause about sharing.
 */
#include "core/saas/saas_test_support.h"

#include "core/directory/resident.h"
#include "core/incidents/incident_report.h"
#include "core/inspections/property_inspection_record.h"
#include "core/localization/app_strings.h"
#include "features/incidents/incident_presentation.h"
#include "features/inspections/property_inspection_history_state.h"
#include "features/inspections/saved_inspection_presentation.h"
#include "features/residents/resident_directory_logic.h"
#include "support/qml_screen_language.h"

#include <gtest/gtest.h>

namespace {

using NotSharedSentencesTest = SaasFixture;

} // namespace

// The sentences that name a record the cloud refused for good read their reason in the chosen
// language where it is one of the application's own sentences, a value inside included; a reason
// the table does not hold is kept as the cloud gave it.
TEST_F(NotSharedSentencesTest, TheCloudsReasonReadsInSpanish)
{
    // Declared before the strings are fetched and kept to the end of the test: two of the four
    // sentence functions take no strings argument, so they find the language for themselves.
    const SpanishChosen spanish;
    const AppStrings s = stringsOf();
    const QDateTime when(QDate(2026, 3, 2), QTime(9, 30));
    const auto sentences = [&](const QString& reason) {
        IncidentReport incident;
        incident.id = QStringLiteral("17");
        incident.type = QStringLiteral("Water Leak");
        incident.dateTime = when;
        PropertyInspectionRecord property;
        property.id = QStringLiteral("PI-1");
        property.propertyName = QStringLiteral("Harbor View");
        Resident resident;
        resident.id = QStringLiteral("R-1");
        resident.name = QStringLiteral("Ana Ruiz");
        return QStringList{
            IncidentPresentation::notSharedSentence(incident, reason, s),
            SavedInspectionPresentation::notSharedSentence(QStringLiteral("4B"),
                                                           InspectionDateTime::instant(when), reason, s),
            PropertyInspectionHistoryState::notSharedSentence(property, reason),
            residentsNotShared({resident}, {{resident.id, reason}}),
        };
    };
    // The first reason carries a path that must come through unchanged, the second needs both its
    // prefix and the sentence after it translated, and the third has no translation and stays
    // English.
    const struct {
        QString reason;
        QString shown;
    } cases[] = {
        {u"Could not read /fotos/4B.jpg."_qs, u"No se pudo leer /fotos/4B.jpg."_qs},
        {u"Bad state: This parcel is not in the cloud yet."_qs,
         u"Estado no válido: Este paquete aún no está en la nube."_qs},
        {u"new row violates row-level security policy"_qs, u"new row violates row-level security policy"_qs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason.toStdString());
        for (const QString& sentence : sentences(c.reason)) {
            // A part match is enough, since the words around the reason differ by record. The
            // second check shows that the surrounding sentence is Spanish even when the reason is
            // not.
            EXPECT_TRUE(sentence.contains(c.shown)) << sentence.toStdString();
            EXPECT_TRUE(sentence.contains(u"no se pudo compartir con la nube"_qs)) << sentence.toStdString();
        }
    }
}
