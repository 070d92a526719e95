// The application's QML modules, linked statically into the test programs that load pages.
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(KorvalindePlugin)
