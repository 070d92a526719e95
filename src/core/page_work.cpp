/*
 * Defines the logging category under which runPageWork reports failed page work.
 */
#include "core/page_work.h"

Q_LOGGING_CATEGORY(lcPageWork, "korvalinde.page")
