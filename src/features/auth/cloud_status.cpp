#include "features/auth/cloud_status.h"

#include "core/saas/saas_runtime.h"

#include <QJSEngine>

CloudStatus* CloudStatus::instance()
{
    static CloudStatus* status = new CloudStatus();
    return status;
}

CloudStatus* CloudStatus::create(QQmlEngine*, QJSEngine*)
{
    auto* status = instance();
    QJSEngine::setObjectOwnership(status, QJSEngine::CppOwnership);
    return status;
}

bool CloudStatus::cloudReady() const { return SaasRuntime::cloudReady(); }

bool CloudStatus::configured() const { return SaasRuntime::buildConfig().isConfigured(); }

void CloudStatus::notifyChanged() { emit instance()->changed(); }
