/*
 * Checks the rules of ShellModules without a window or a server: which modules a level sees, where
 * a refused or out of range index lands, and what the modules are called in English and Spanish.
 * The tables here are written out by hand and not derived from the code under test, so a change to
 * a level's modules has to be made in both places. The calls depend on their arguments alone, so
 * the tests share nothing but two constant string sets and may run in any order.
 */
#include "features/home/shell_modules.h"

#include "core/localization/app_strings.h"

#include <gtest/gtest.h>

namespace {

const AppStrings english{QLocale(QStringLiteral("en"))};
const AppStrings spanish{QLocale(QStringLiteral("es"))};

} // namespace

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
        // Goes one step past each end of the table, so -1 and 13 have to be refused for every
        // level, the manager included.
        for (int i = -1; i <= 13; ++i)
            EXPECT_EQ(ShellModules::isAllowed(level, i), modules.contains(i)) << i;
    }
}

TEST(ShellModulesTest, AModuleTheLevelMayNotSeeLandsOnItsFirstModule)
{
    using L = AppAccessLevel;
    // The front desk asking for 7 gets 0, the first of its {0, 1, 6, 12}, while a resident gets 9.
    // An index the level sees, such as the front desk's 6, comes back unchanged.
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
    // Clamping knows nothing of levels: anything below 0 becomes 0 and anything above becomes 12,
    // the last module.
    EXPECT_EQ(ShellModules::clampIndex(-3), 0);
    EXPECT_EQ(ShellModules::clampIndex(40), 12);
    EXPECT_EQ(ShellModules::clampIndex(5), 5);
}

TEST(ShellModulesTest, TitlesFindTheirModuleAndTheDrawerShortensOnlyTheAmenities)
{
    EXPECT_EQ(ShellModules::indexOfTitle(QStringLiteral("Equipment Inventory"), english), 11);
    EXPECT_EQ(ShellModules::indexOfTitle(QStringLiteral("Informes"), spanish), 7);
    // Parking has a title but no module of its own, so the lookup answers -1 and not some
    // neighbouring index.
    EXPECT_EQ(ShellModules::indexOfTitle(ShellModules::ParkingTitle, english), -1);
    // The amenities and inventory pages speak Spanish, so their titles do too.
    EXPECT_EQ(ShellModules::title(12, spanish), QStringLiteral("Reserva de Amenidades"));
    EXPECT_EQ(ShellModules::title(10, spanish), QStringLiteral("Inventario de Limpieza"));
    EXPECT_EQ(ShellModules::title(11, spanish), QStringLiteral("Inventario de Equipos"));
    EXPECT_EQ(ShellModules::title(11, english), QStringLiteral("Equipment Inventory"));
    EXPECT_EQ(ShellModules::title(12, english), QStringLiteral("Amenities Reservation"));
    EXPECT_EQ(ShellModules::drawerTitle(12, english), QStringLiteral("Amenities"));
    for (int i = 0; i < ShellModules::Count; ++i) {
        // Module 12 alone has a shorter drawer name; all others must match their full title, which
        // catches a shortening added by mistake.
        const QString expected = i == 12 ? QStringLiteral("Amenidades") : ShellModules::title(i, spanish);
        EXPECT_EQ(ShellModules::drawerTitle(i, spanish), expected) << i;
    }
}

// A link to a module the level does not see says why, naming the module in the user's language;
// a module it sees has nothing to say.
TEST(ShellModulesTest, ALinkToAModuleTheLevelMayNotSeeSaysWhy)
{
    using L = AppAccessLevel;
    // An empty refusal means that the level sees the module, so callers can tell the two cases
    // apart by the text alone.
    const struct {
        L level;
        int module;
        const AppStrings* strings;
        const char* refusal;
    } cases[] = {
        {L::frontDesk, 2, &english, "Your access level does not include Buildings & Apartments."},
        {L::frontDesk, 4, &english, "Your access level does not include Work Orders."},
        {L::frontDesk, 7, &spanish, "Su nivel de acceso no incluye Informes."},
        {L::maintenanceStaff, 8, &english, "Your access level does not include Settings."},
        {L::frontDesk, 6, &english, ""},
        {L::maintenanceStaff, 4, &english, ""},
        {L::manager, 8, &english, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShellModules::refusal(c.level, c.module, *c.strings), QString::fromUtf8(c.refusal))
            << toString(c.level).toStdString() << " at " << c.module;
}
