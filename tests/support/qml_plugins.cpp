// The application's QML modules, linked statically into the test programs that load pages.
#include "korvalinde_qml_plugins.h"
