#pragma once

#include "platform/backend/auth_types.h"

#include <QObject>
#include <QPointer>

#include <optional>

class RootApp;

// Chooses between the sign-in page and the shell. Without a ready cloud it shows the sign-in
// page (the local administrator). With one it follows the backend's signed-in state: the shell
// at module 0 while a user is signed in, else the sign-in page. While a password sign-in runs,
// the backend's sign-in event waits for the sign-in to finish, so a user whose invitation
// could not be accepted stays on the sign-in page.
class AuthGate : public QObject {
    Q_OBJECT
public:
    explicit AuthGate(RootApp* root, QObject* parent = nullptr);

    // Shows the first screen and starts following the backend. Once per gate.
    void start();
    // A kept user whose staff invitation could not be accepted: the gate starts on the sign-in
    // page with the invitation message, as after the failed sign-in. Call before start().
    void holdBackKeptSession() { m_heldBack = true; }

private:
    void onAuthStateChanged(AuthChangeEvent event);
    void onSignInFinished(bool signedIn);
    bool backendSignedIn() const;
    void show(bool signedIn);

    QPointer<RootApp> m_root;
    bool m_started = false;
    bool m_following = false;
    bool m_heldBack = false;
    std::optional<bool> m_shownSignedIn;
};
