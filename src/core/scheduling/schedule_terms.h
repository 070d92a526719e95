#pragma once

#include <QString>

class AppStrings;

// The words a schedule entry keeps (staff positions, shift types and statuses) are stored in
// English in every language, so that the cloud, the board and other copies agree on them. A screen
// shows them in its own language; a word not among them is shown as stored.
namespace ScheduleTerms {
QString shown(const QString& stored, const AppStrings& strings);
} // namespace ScheduleTerms
