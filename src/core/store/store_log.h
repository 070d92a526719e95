#pragma once

#include <QLoggingCategory>

// What the stores met on their way to the cloud that the user is not told at once.
Q_DECLARE_LOGGING_CATEGORY(lcStore)
