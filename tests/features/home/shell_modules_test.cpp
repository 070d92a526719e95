#include "features/home/shell_modules.h"

#include "core/localization/app_strings.h"

#include <gtest/gtest.h>

namespace {

const AppStrings english{QLocale(QStringLiteral("en"))};
const AppStrings spanish{QLocale(QStringLiteral("es"))};

struct ModuleRow {
    int index;
    const char* english;
    const char16_t* spanish;
    const char* icon;
    const char* color;
    const char* identity;
};

const ModuleRow moduleRows[] = {
    {0, "Dashboard", u"Panel", "dashboard_rounded", "#146cbe", "dashboard"},
    {1, "Resident Directory", u"Directorio de Residentes", "people_alt_rounded", "#00a896", "residents"},
    {2, "Buildings & Apartments", u"Edificios y Apartamentos", "apartment_rounded", "#6c63ff", "buildings"},
    {3, "Inspections", u"Inspecciones", "fact_check_rounded", "#146cbe", "inspections"},
    {4, "Work Orders", u"Órdenes de Trabajo", "build_rounded", "#f08a24", "workorders"},
    {5, "Staff Schedulers", u"Programación del Personal", "event_note_rounded", "#00a896",
     "maintenance-schedule"},
    {6, "Front Desk / Concierge", u"Recepción / Conserjería", "inventory_2_rounded", "#d64550", "front-desk"},
    {7, "Reports", u"Informes", "description_rounded", "#f08a24", "reports"},
    {8, "Settings", u"Configuración", "settings_rounded", "#13243a", "settings"},
    {9, "Resident Portal", u"Portal del Residente", "home_work_rounded", "#00a896", "resident-portal"},
    {10, "Cleaning Inventory", u"Cleaning Inventory", "cleaning_services_outlined", "#f08a24", ""},
    {11, "Equipment Inventory", u"Equipment Inventory", "handyman_outlined", "#146cbe", ""},
    {12, "Amenities Reservation", u"Amenities Reservation", "event_available_outlined", "#00a896", ""},
};

} // namespace

TEST(ShellModulesTest, TheThirteenModulesCarryTheirTitlesIconsColoursAndIdentities)
{
    ASSERT_EQ(ShellModules::Count, 13);
    for (const auto& row : moduleRows) {
        const ShellModule& module = ShellModules::at(row.index);
        SCOPED_TRACE(row.english);
        EXPECT_EQ(module.index, row.index);
        EXPECT_EQ(ShellModules::title(row.index, english), QString::fromUtf8(row.english));
        EXPECT_EQ(ShellModules::title(row.index, spanish), QString::fromUtf16(row.spanish));
        EXPECT_EQ(module.icon, QString::fromLatin1(row.icon));
        EXPECT_EQ(module.color.name(), QString::fromLatin1(row.color));
        EXPECT_EQ(module.identity, QString::fromLatin1(row.identity));
    }
}

TEST(ShellModulesTest, EachLevelSeesItsModulesInSidebarOrder)
{
    using L = AppAccessLevel;
    const std::pair<L, QList<int>> table[] = {
        {L::manager, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {L::maintenanceStaff, {0, 2, 3, 4, 5, 7, 10, 11}},
        {L::frontDesk, {0, 1, 6, 12}},
        {L::residentPortal, {9, 12}},
    };
    for (const auto& [level, modules] : table) {
        SCOPED_TRACE(toString(level).toStdString());
        EXPECT_EQ(ShellModules::allowedIndices(level), modules);
        for (int i = -1; i <= 13; ++i)
            EXPECT_EQ(ShellModules::isAllowed(level, i), modules.contains(i)) << i;
    }
}

TEST(ShellModulesTest, AModuleTheLevelMayNotSeeLandsOnItsFirstModule)
{
    using L = AppAccessLevel;
    const struct {
        L level;
        int asked;
        int shown;
    } cases[] = {
        {L::residentPortal, 0, 9},   {L::residentPortal, 12, 12},   {L::residentPortal, 7, 9},
        {L::frontDesk, 7, 0},        {L::frontDesk, 6, 6},          {L::frontDesk, 9, 0},
        {L::maintenanceStaff, 8, 0}, {L::maintenanceStaff, 11, 11}, {L::manager, 8, 8},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShellModules::correctedIndex(c.level, c.asked), c.shown)
            << toString(c.level).toStdString() << " at " << c.asked;
}

TEST(ShellModulesTest, IndicesClampToTheTable)
{
    EXPECT_EQ(ShellModules::clampIndex(-3), 0);
    EXPECT_EQ(ShellModules::clampIndex(40), 12);
    EXPECT_EQ(ShellModules::clampIndex(5), 5);
}

TEST(ShellModulesTest, TitlesFindTheirModuleAndTheDrawerShortensOnlyTheAmenities)
{
    EXPECT_EQ(ShellModules::indexOfTitle(QStringLiteral("Equipment Inventory"), english), 11);
    EXPECT_EQ(ShellModules::indexOfTitle(QStringLiteral("Informes"), spanish), 7);
    EXPECT_EQ(ShellModules::indexOfTitle(ShellModules::ParkingTitle, english), -1);
    for (int i = 0; i < ShellModules::Count; ++i) {
        const QString expected = i == 12 ? QStringLiteral("Amenities") : ShellModules::title(i, spanish);
        EXPECT_EQ(ShellModules::drawerTitle(i, spanish), expected) << i;
    }
}
