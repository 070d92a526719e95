/*
 * Takes the program from the boot screen to its first page. run() awaits the start-up steps one
 * after another, and each goes through runLogged(), so an exception ends that step only. The
 * runtime start comes first because the later steps need the cloud client. What the invitation
 * step reports is kept in the gate, so authentication gates opened later follow it too.
 */
#include "app/startup_gate.h"

#include "app/auth_gate.h"
#include "app/root_app.h"
#include "core/app_error.h"
#include "core/saas/auth/deep_link_service.h"
#include "core/saas/auth/saas_auth_service.h"
#include "core/saas/saas_runtime.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcGate, "korvalinde.gate")

namespace {

// `step` is taken by value so that it lives in this coroutine's frame until the step ends: a
// lambda that is itself a coroutine reads its captures through the lambda object. `what` is only a
// pointer and must outlive the wait, as a literal does.
template <typename Step> QCoro::Task<void> runLogged(const char* what, Step step)
{
    try {
        co_await step();
    } catch (const std::exception& error) {
        qCDebug(lcGate).noquote() << QString::fromLatin1(what) + QStringLiteral(" failed: ") +
                                         errorText(error);
    } catch (...) {
        qCDebug(lcGate) << what << "failed";
    }
}

} // namespace

StartupGate::StartupGate(RootApp* root, QObject* parent) : QObject(parent), m_root(root)
{
    if (m_root)
        connect(m_root, &RootApp::authGateRequested, this, [this] { openAuthGate(); });
}

QCoro::Task<void> StartupGate::run()
{
    if (m_running)
        co_return;
    m_running = true;
    // The gate may be destroyed during a wait, so no member is touched between here and the check
    // of `self`.
    QPointer<StartupGate> self(this);
    co_await runLogged("Cloud runtime start", [] { return SaasRuntime::initialize(); });
    co_await runLogged("Pending sign-in callback", [] { return DeepLinkService::processPendingIfAny(); });
    // Stays true when the step throws, so only an explicit false holds the session back.
    bool invitationSettled = true;
    co_await runLogged("Kept invitation", [&]() -> QCoro::Task<void> {
        invitationSettled = co_await SaasAuthService().settleKeptInvitation();
    });
    if (!self)
        co_return;
    m_holdBackKeptSession = !invitationSettled;
    m_finished = true;
    if (SaasRuntime::setupComplete())
        openAuthGate();
    else if (m_root)
        m_root->showSetup();
}

// The gate returned is owned here and lives until the next call, so callers must not keep the
// pointer.
AuthGate* StartupGate::openAuthGate()
{
    // A new gate reads the cloud state afresh (the set-up page may have connected the cloud).
    delete m_authGate;
    m_authGate = new AuthGate(m_root, this);
    if (m_holdBackKeptSession)
        m_authGate->holdBackKeptSession();
    m_authGate->start();
    return m_authGate;
}
