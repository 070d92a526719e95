/*
 * Reads both answers from SaasRuntime on every call, so this object holds no copy that could go
 * stale, and notifyChanged only has to make the bindings ask again.
 */
#include "features/auth/cloud_status.h"

#include "core/app_context.h"
#include "core/saas/saas_runtime.h"

#include <QJSEngine>

CloudStatus* CloudStatus::current()
{
    return &AppContext::current().attached<CloudStatus>();
}

CloudStatus* CloudStatus::create(QQmlEngine*, QJSEngine*)
{
    auto* status = current();
    // Without this the QML engine could delete an object that belongs to AppContext.
    QJSEngine::setObjectOwnership(status, QJSEngine::CppOwnership);
    return status;
}

bool CloudStatus::cloudReady() const
{
    return SaasRuntime::cloudReady();
}

bool CloudStatus::configured() const
{
    return SaasRuntime::buildConfig().isConfigured();
}

void CloudStatus::notifyChanged()
{
    emit current()->changed();
}
