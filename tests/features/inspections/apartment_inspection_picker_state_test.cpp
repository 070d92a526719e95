/*
 * Checks the state behind the apartment inspection picker without any QML. reset() takes the
 * apartments on offer and goes back to the first of them and the first type, the select calls
 * change that choice, and result() gives it as a map with apartment and type. Values that were not
 * offered leave the choice as it was.
 */
#include "core/localization/app_locale_controller.h"
#include "features/inspections/apartment_inspection_picker_state.h"
#include "support/coro.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace {

TEST(InspectionPicker, StartsAtTheFirstApartmentAndMoveIn)
{
    // Declared before the picker, so it is still there when the picker is destroyed.
    TestEnv env;
    ApartmentInspectionPickerState picker;
    // The apartments are deliberately out of order: "2A" must be chosen because it was given
    // first, not because of any sorting.
    picker.reset({QStringLiteral("2A"), QStringLiteral("10"), QStringLiteral("3")});
    EXPECT_EQ(picker.result(), (QVariantMap{{QStringLiteral("apartment"), QStringLiteral("2A")},
                                            {QStringLiteral("type"), QStringLiteral("Move In Inspection")}}));
    EXPECT_EQ(picker.apartmentLabel(QStringLiteral("10")), QStringLiteral("Apartment 10"));
}

TEST(InspectionPicker, TheLastSelectionWinsAndEachOpeningStartsAnew)
{
    TestEnv env;
    ApartmentInspectionPickerState picker;
    picker.reset({QStringLiteral("1"), QStringLiteral("2")});
    picker.selectType(QStringLiteral("City Agency Inspection"));
    picker.selectType(QStringLiteral("Move Out Inspection"));
    picker.selectApartment(QStringLiteral("2"));
    picker.selectApartment(QStringLiteral("99")); // not offered
    picker.selectType(QStringLiteral("Coffee Inspection"));
    EXPECT_EQ(picker.result().value(QStringLiteral("type")).toString(),
              QStringLiteral("Move Out Inspection"));
    EXPECT_EQ(picker.result().value(QStringLiteral("apartment")).toString(), QStringLiteral("2"));

    // Each card offered, in order, is what a tap on it stores.
    QStringList stored;
    // Feeds the value of each card back into selectType(). A value the picker didn't accept would
    // leave the previous type in place and show up as a repeat in the list.
    for (const QVariant& type : picker.types()) {
        picker.selectType(type.toMap().value(QStringLiteral("value")).toString());
        stored.append(picker.result().value(QStringLiteral("type")).toString());
    }
    EXPECT_EQ(
        stored,
        (QStringList{QStringLiteral("Move In Inspection"), QStringLiteral("Move Out Inspection"),
                     QStringLiteral("Recertification Inspection"), QStringLiteral("City Agency Inspection"),
                     QStringLiteral("Superintendent Inspection")}));
    EXPECT_EQ(picker.types()[3].toMap().value(QStringLiteral("description")).toString(),
              QStringLiteral("Record findings from a city agency inspection."));

    // The loop ended on the superintendent type and apartment 2 was chosen, so both must give way:
    // the new list has only 7, and the type returns to Move In.
    picker.reset({QStringLiteral("7")});
    EXPECT_EQ(picker.apartments(), QStringList{QStringLiteral("7")});
    EXPECT_EQ(picker.result().value(QStringLiteral("apartment")).toString(), QStringLiteral("7"));
    EXPECT_EQ(picker.result().value(QStringLiteral("type")).toString(), QStringLiteral("Move In Inspection"));
}

// In Spanish the cards read in Spanish while the value stored stays the English type name.
TEST(InspectionPicker, SpanishTitlesKeepTheEnglishValue)
{
    TestEnv env;
    runTask(env.context().locale().setLanguage(QStringLiteral("es")));
    ApartmentInspectionPickerState picker;
    // The types are on offer without a reset(); only the apartments have to be supplied.
    const QVariantMap first = picker.types().first().toMap();
    EXPECT_EQ(first.value(QStringLiteral("title")).toString(), QStringLiteral("Inspección de Entrada"));
    EXPECT_EQ(first.value(QStringLiteral("value")).toString(), QStringLiteral("Move In Inspection"));
    EXPECT_EQ(picker.apartmentLabel(QStringLiteral("4")), QStringLiteral("Apartamento 4"));
}

} // namespace
