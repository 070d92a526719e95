/*
 * Answers what the shell needs to know about its modules from one fixed table and one list of
 * indices per access level. The access checks isAllowed, correctedIndex and refusal all rest on
 * allowedIndices, so a change to who sees what is made there alone. Titles take another path:
 * title() picks them from AppStrings by index, and drawerTitle, titles, indexOfTitle and refusal
 * build on it. A module's index ties the table, the level lists and the title switch together, so
 * all three must agree on it.
 */
#include "features/home/shell_modules.h"

#include "core/localization/app_strings.h"

#include <algorithm>
#include <array>

namespace ShellModules {
namespace {

const QColor BrandBlue{0x14, 0x6C, 0xBE};
const QColor Teal{0x00, 0xA8, 0x96};
const QColor Violet{0x6C, 0x63, 0xFF};
const QColor Amber{0xF0, 0x8A, 0x24};
const QColor Red{0xD6, 0x45, 0x50};
const QColor Ink{0x13, 0x24, 0x3A};

// An entry's position must equal its index field, because at() subscripts by position and never
// looks at the field. Too many entries would not compile, but too few would, leaving blank modules
// at the end.
const std::array<ShellModule, Count>& table()
{
    static const std::array<ShellModule, Count> modules{{
        {0, QStringLiteral("Dashboard"), QStringLiteral("dashboard_rounded"), BrandBlue,
         QStringLiteral("dashboard")},
        {1, QStringLiteral("Resident Directory"), QStringLiteral("people_alt_rounded"), Teal,
         QStringLiteral("residents")},
        {2, QStringLiteral("Buildings & Apartments"), QStringLiteral("apartment_rounded"), Violet,
         QStringLiteral("buildings")},
        {3, QStringLiteral("Inspections"), QStringLiteral("fact_check_rounded"), BrandBlue,
         QStringLiteral("inspections")},
        {4, QStringLiteral("Work Orders"), QStringLiteral("build_rounded"), Amber,
         QStringLiteral("workorders")},
        {5, QStringLiteral("Staff Schedulers"), QStringLiteral("event_note_rounded"), Teal,
         QStringLiteral("maintenance-schedule")},
        {6, QStringLiteral("Front Desk / Concierge"), QStringLiteral("inventory_2_rounded"), Red,
         QStringLiteral("front-desk")},
        {7, QStringLiteral("Reports"), QStringLiteral("description_rounded"), Amber,
         QStringLiteral("reports")},
        {8, QStringLiteral("Settings"), QStringLiteral("settings_rounded"), Ink, QStringLiteral("settings")},
        {9, QStringLiteral("Resident Portal"), QStringLiteral("home_work_rounded"), Teal,
         QStringLiteral("resident-portal")},
        {10, QStringLiteral("Cleaning Inventory"), QStringLiteral("cleaning_services_outlined"), Amber,
         QString()},
        {11, QStringLiteral("Equipment Inventory"), QStringLiteral("handyman_outlined"), BrandBlue,
         QString()},
        {12, QStringLiteral("Amenities Reservation"), QStringLiteral("event_available_outlined"), Teal,
         QString()},
    }};
    return modules;
}

} // namespace

const ShellModule& at(int index)
{
    // The range test comes before the cast, since a negative index turned into size_t would become
    // a huge subscript.
    return index >= 0 && index < Count ? table()[std::size_t(index)] : table()[Dashboard];
}

// Out-of-range values go to the nearest end, unlike in at(): 20 becomes 12 here, while at(20)
// gives the dashboard.
int clampIndex(int index)
{
    return std::clamp(index, 0, Count - 1);
}

// Order matters beyond display: the first entry is where correctedIndex sends a refused request,
// so no list may be empty.
QList<int> allowedIndices(AppAccessLevel level)
{
    switch (level) {
    case AppAccessLevel::manager:
        return {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    case AppAccessLevel::maintenanceStaff:
        return {0, 2, 3, 4, 5, 7, 10, 11};
    case AppAccessLevel::frontDesk:
        return {0, 1, 6, 12};
    case AppAccessLevel::residentPortal:
        break;
    }
    // Residents leave the switch to get here, and so would a level without a case, which then gets
    // the shortest list.
    return {9, 12};
}

bool isAllowed(AppAccessLevel level, int index)
{
    return allowedIndices(level).contains(index);
}

int correctedIndex(AppAccessLevel level, int index)
{
    const QList<int> allowed = allowedIndices(level);
    // A front desk user asking for 4 lands on 0; a resident asking for 0 lands on 9.
    return allowed.contains(index) ? index : allowed.first();
}

QString refusal(AppAccessLevel level, int index, const AppStrings& strings)
{
    if (isAllowed(level, index))
        return {};
    // An index outside 0..12 is in no list, so it is refused too. Clamping makes 20 name module
    // 12; unclamped, title() would name the dashboard.
    return strings.accessRefusesModule().arg(title(clampIndex(index), strings));
}

QString title(int index, const AppStrings& s)
{
    switch (index) {
    case 0:
        return s.dashboard();
    case 1:
        return s.residents();
    case 2:
        return s.buildings();
    case 3:
        return s.inspections();
    case 4:
        return s.workOrders();
    case 5:
        return s.schedulers();
    case 6:
        return s.frontDesk();
    case 7:
        return s.reports();
    case 8:
        return s.settings();
    case 9:
        return s.residentPortal();
    case 10:
        return s.cleaningInventory();
    case 11:
        return s.equipmentInventory();
    case 12:
        return s.amTitle();
    default:
        // Reached only outside 0..12, where at() yields the dashboard's English title whatever the
        // language of the strings.
        return at(index).englishTitle;
    }
}

QString drawerTitle(int index, const AppStrings& strings)
{
    return index == Amenities ? strings.amenitiesShort() : title(index, strings);
}

QStringList titles(const AppStrings& strings)
{
    QStringList values;
    for (int i = 0; i < Count; ++i)
        values << title(i, strings);
    return values;
}

// The position found is the module index because titles() lists all modules in order, unfiltered.
// The match is exact and case-sensitive, so the text must come from title() in the same language;
// a shortened drawer title is not looked up.
int indexOfTitle(const QString& text, const AppStrings& strings)
{
    return titles(strings).indexOf(text);
}

} // namespace ShellModules
