// Stands in for the initializer Qt generates for a static QML plugin: every program that links the
// plugins includes korvalinde_qml_plugins.h, which imports each of them once.
