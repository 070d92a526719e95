#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The cloud state for the status controls: whether the backend client is ready and whether a
// cloud configuration was supplied at build time. One per home (AppContext), which QML's
// singleton is.
class CloudStatus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool cloudReady READ cloudReady NOTIFY changed)
    Q_PROPERTY(bool configured READ configured NOTIFY changed)
public:
    static CloudStatus* current();
    static CloudStatus* create(QQmlEngine*, QJSEngine*);

    bool cloudReady() const;
    bool configured() const;

    // Tells the controls on screen to read the state again (after the runtime changed it).
    static void notifyChanged();

signals:
    void changed();

private:
    friend class AppContext;
    CloudStatus() = default;
};
