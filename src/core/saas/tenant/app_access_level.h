#pragma once

#include <QString>

// What a signed-in user may use of the application, from the membership role.
enum class AppAccessLevel { manager, maintenanceStaff, frontDesk, residentPortal };

// "AppAccessLevel." followed by the level's name.
QString toString(AppAccessLevel level);
