/*
 * Checks the translation of the fixed words that inspections store. One test gathers them from the
 * checklist, the property catalogue, the inspection types and three literals, then compares their
 * Spanish and English forms. The other runs a table of single words, including ones that must come
 * back unchanged.
 */
#include "core/inspections/inspection_terms.h"
#include "core/inspections/property_inspection_catalogue.h"
#include "core/localization/app_strings.h"
#include "features/inspections/apartment_inspection_picker_state.h"
#include "features/inspections/inspection_checklist.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

const AppStrings Spanish{QLocale(QLocale::Spanish)};
const AppStrings English{QLocale(QLocale::English)};

// Every word the inspections store: a Spanish screen shows none of them in English.
QStringList storedWords()
{
    QStringList words;
    for (const ChecklistSection& section : InspectionChecklist::sections())
        words << section.name << section.items;
    for (const PropertyInspectionArea& area : PropertyInspectionCatalogue::areas())
        words << area.name << area.items;
    words << ApartmentInspectionPickerState::typeValues();
    words << QStringLiteral("Satisfactory") << QStringLiteral("Defect") << QStringLiteral("Issue");
    // Sections and areas can share item names. The uniqueness check compares the size of a set of
    // translations with the length of this list, so a word listed twice would make it fail.
    words.removeDuplicates();
    return words;
}

TEST(InspectionTerms, EveryStoredWordHasItsSpanishAndEnglishShowsItAsStored)
{
    // Collected first and checked once after the loop, so a single failure message lists each
    // missing translation.
    QStringList untranslated;
    QSet<QString> spanish;
    for (const QString& word : storedWords()) {
        const QString shown = InspectionTerms::shown(word, Spanish);
        if (shown == word || shown.isEmpty())
            untranslated << word;
        spanish.insert(shown);
        EXPECT_EQ(InspectionTerms::shown(word, English), word);
    }
    EXPECT_TRUE(untranslated.isEmpty()) << untranslated.join(QStringLiteral(", ")).toStdString();
    // Two stored words never read alike on a Spanish screen (a list would show two same lines).
    EXPECT_EQ(spanish.size(), storedWords().size());
}

TEST(InspectionTerms, ShowsKnownWordsInSpanishAndAnythingElseAsStored)
{
    const struct {
        const char* stored;
        const char* shown;
    } cases[] = {
        {"KITCHEN", "COCINA"},
        {"Stove", "Estufa"},
        {"Move In Inspection", "Inspección de Entrada"},
        {"Satisfactory", "Satisfactorio"},
        {"Issue", "Problema"},
        {"N/A", "N/A"},
        {"OTHER", "OTRO"},
        {"Bike hook", "Bike hook"}, // an item the user added
        {"stove", "stove"},         // only the stored spelling is known
        {"", ""},
    };
    // The strings pass through fromUtf8 because the expected Spanish holds accented letters, as in
    // "Inspección".
    for (const auto& c : cases)
        EXPECT_EQ(InspectionTerms::shown(QString::fromUtf8(c.stored), Spanish), QString::fromUtf8(c.shown))
            << c.stored;
}

} // namespace
