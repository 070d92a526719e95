/*
 * Translates the fixed English words of schedule entries through a table that pairs a stored word
 * with the AppStrings method giving its text. The lookup calls that method on the strings handed
 * in, so the language is chosen per call and the table itself holds no translated text.
 */
#include "core/scheduling/schedule_terms.h"

#include "core/localization/app_strings.h"

#include <QHash>

namespace ScheduleTerms {
namespace {

using ScheduleText = QString (AppStrings::*)() const;

// Built once, on the first call, and shared afterwards. Because the values are pointers to member
// functions, one table serves whichever AppStrings is passed.
const QHash<QString, ScheduleText>& scheduleTexts()
{
    static const QHash<QString, ScheduleText> texts{
        {QStringLiteral("Porter"), &AppStrings::schedPositionPorter},
        {QStringLiteral("Maintenance Technician"), &AppStrings::schedPositionTechnician},
        {QStringLiteral("Handyman"), &AppStrings::schedPositionHandyman},
        {QStringLiteral("Concierge"), &AppStrings::schedPositionConcierge},
        {QStringLiteral("Maintenance Staff"), &AppStrings::levelMaintenanceStaff},
        {QStringLiteral("Maintenance"), &AppStrings::maintenance},
        {QStringLiteral("Maintenance Supervisor"), &AppStrings::schedPositionSupervisor},
        {QStringLiteral("Other"), &AppStrings::unitTypeOther},
        {QStringLiteral("Regular Shift"), &AppStrings::schedTypeRegular},
        {QStringLiteral("Overtime"), &AppStrings::schedTypeOvertime},
        {QStringLiteral("On Call"), &AppStrings::schedTypeOnCall},
        {QStringLiteral("Day Off"), &AppStrings::schedTypeDayOff},
        {QStringLiteral("Vacation"), &AppStrings::schedTypeVacation},
        {QStringLiteral("Sick"), &AppStrings::schedTypeSick},
        {QStringLiteral("Personal Day"), &AppStrings::schedTypePersonalDay},
        {QStringLiteral("Training"), &AppStrings::schedTypeTraining},
        {QStringLiteral("Holiday"), &AppStrings::schedTypeHoliday},
        {QStringLiteral("Scheduled"), &AppStrings::schedStatusScheduled},
        {QStringLiteral("Confirmed"), &AppStrings::schedStatusConfirmed},
        {QStringLiteral("Completed"), &AppStrings::schedStatusCompleted},
        {QStringLiteral("Cancelled"), &AppStrings::schedStatusCancelled},
    };
    return texts;
}

} // namespace

// The match is exact, including case and spaces: "Day Off" is translated, "day off" comes back
// unchanged. New stored words therefore show in English until they are added to the table.
QString shown(const QString& stored, const AppStrings& strings)
{
    const auto text = scheduleTexts().constFind(stored);
    // *text reads the member pointer out of the hash iterator, and .* then calls it on strings;
    // the parentheses are needed because a call binds tighter than .*.
    return text == scheduleTexts().constEnd() ? stored : (strings.*(*text))();
}

} // namespace ScheduleTerms
