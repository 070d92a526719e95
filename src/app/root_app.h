#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The root application object: which top-level screen the window shows. QML binds to it;
// the start-up steps and the gates drive it.
class RootApp : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString screen READ screen NOTIFY screenChanged)
public:
    // "boot" while the start-up gate runs, then the screen the gates choose.
    static inline const QString BootScreen = QStringLiteral("boot");
    static inline const QString GateScreen = QStringLiteral("gate");

    static RootApp* instance();
    static RootApp* create(QQmlEngine*, QJSEngine*);

    QString screen() const { return m_screen; }
    void setScreen(const QString& screen);

signals:
    void screenChanged();

private:
    RootApp() = default;
    QString m_screen = BootScreen;
};
