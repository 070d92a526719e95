#pragma once

// The error type lives with the platform layer, which throws it too; core code keeps this name.
#include "platform/app_error.h"
