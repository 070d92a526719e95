#pragma once

#include "core/saas/tenant/app_access_level.h"

#include <QColor>
#include <QList>
#include <QString>

class AppStrings;

// One module the signed-in shell offers.
struct ShellModule {
    int index;
    QString englishTitle;
    QString icon;
    QColor color;
    // The name under which the shell tells this module's page from another; empty for the
    // modules that have none.
    QString identity;
};

// The thirteen modules of the shell, who may see which, and their titles.
namespace ShellModules {

inline constexpr int Count = 13;
inline constexpr int Dashboard = 0;
inline constexpr int Buildings = 2;
inline constexpr int Inspections = 3;
inline constexpr int WorkOrders = 4;
inline constexpr int Reports = 7;
inline constexpr int ResidentPortal = 9;
inline constexpr int CleaningInventory = 10;
inline constexpr int EquipmentInventory = 11;
inline constexpr int Amenities = 12;

// Module 7 while the parking garage manager is open.
inline const QString ParkingTitle = QStringLiteral("Parking Garage Manager");
inline const QString ParkingIcon = QStringLiteral("local_parking_rounded");
inline const QString ParkingIdentity = QStringLiteral("parking-manager");
inline const QColor ParkingColor{0x14, 0x6C, 0xBE};

// The module of an index in 0..12; any other index gives the dashboard.
const ShellModule& at(int index);
int clampIndex(int index);

// The modules a level sees, in the order the sidebar and the drawer list them.
QList<int> allowedIndices(AppAccessLevel level);
bool isAllowed(AppAccessLevel level, int index);
// The index itself when the level sees it, else the level's first module.
int correctedIndex(AppAccessLevel level, int index);
// Why a link to the module leads nowhere for the level ("Your access level does not include …"),
// in the language of the strings; empty when the level sees the module.
QString refusal(AppAccessLevel level, int index, const AppStrings& strings);

// The title in the language of the strings; the two inventories, whose pages are English, stay English.
QString title(int index, const AppStrings& strings);
// The drawer shortens module 12 to "Amenities" (in the language of the strings); every other title is the
// module's.
QString drawerTitle(int index, const AppStrings& strings);
// The thirteen titles, in module order.
QStringList titles(const AppStrings& strings);
// The index whose title equals the text, or -1.
int indexOfTitle(const QString& text, const AppStrings& strings);

} // namespace ShellModules
