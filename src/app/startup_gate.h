#pragma once

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

class AuthGate;
class RootApp;

// The start-up gate: the boot screen stays while the cloud runtime starts and a sign-in
// callback that arrived before the client existed is handled; then the authentication gate
// when a mode was chosen, else the cloud set-up page. Failures of these steps are logged and
// the gate goes on.
class StartupGate : public QObject {
    Q_OBJECT
public:
    explicit StartupGate(RootApp* root, QObject* parent = nullptr);

    // Once per gate.
    QCoro::Task<void> run();
    // Shows a new authentication gate in place of the current one (also the set-up page's way
    // on once a mode is chosen).
    AuthGate* openAuthGate();
    bool finished() const { return m_finished; }

private:
    QPointer<RootApp> m_root;
    AuthGate* m_authGate = nullptr;
    bool m_running = false;
    bool m_finished = false;
    bool m_holdBackKeptSession = false;
};
