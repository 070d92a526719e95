#include "app/auth_gate.h"

#include "app/root_app.h"
#include "core/app_context.h"
#include "core/saas/auth/invitation_activation_exception.h"
#include "core/saas/auth/saas_auth_service.h"
#include "core/saas/auth/sign_in_activity.h"
#include "core/saas/saas_runtime.h"
#include "platform/backend/auth_client.h"

AuthGate::AuthGate(RootApp* root, QObject* parent) : QObject(parent), m_root(root) {}

void AuthGate::start()
{
    if (m_started)
        return;
    m_started = true;
    AuthClient* events = SaasAuthService().authStateChanges();
    if (!SaasRuntime::cloudReady() || !events) {
        if (m_root)
            m_root->showSignIn();
        return;
    }
    m_following = true;
    connect(events, &AuthClient::authStateChanged, this,
            [this](AuthChangeEvent event, const AuthSession&) { onAuthStateChanged(event); });
    connect(&AppContext::current().signInActivity(), &SignInActivity::finished, this,
            &AuthGate::onSignInFinished);
    if (m_heldBack && backendSignedIn()) {
        // Token refreshes must not open the shell: the user counts as already shown.
        m_shownSignedIn = true;
        if (m_root)
            m_root->showSignIn(InvitationActivationException::text());
        return;
    }
    show(backendSignedIn());
}

void AuthGate::onAuthStateChanged(AuthChangeEvent)
{
    // The sign-in decides when it has finished (invitation accepted or not).
    if (AppContext::current().signInActivity().inProgress())
        return;
    const bool signedIn = backendSignedIn();
    if (m_shownSignedIn == signedIn)
        return; // a refreshed token or an updated user changes nothing on screen
    show(signedIn);
}

void AuthGate::onSignInFinished(bool signedIn)
{
    if (signedIn && backendSignedIn()) {
        show(true);
        return;
    }
    // A failed sign-in leaves the sign-in page in place, also when the backend holds a user
    // whose invitation could not be accepted.
    m_shownSignedIn = backendSignedIn();
}

bool AuthGate::backendSignedIn() const
{
    const auto session = SaasAuthService().currentSession();
    return session && session->isValid() && session->user.isValid();
}

void AuthGate::show(bool signedIn)
{
    m_shownSignedIn = signedIn;
    if (!m_root)
        return;
    if (signedIn)
        m_root->showShell(0);
    else
        m_root->showSignIn();
}
