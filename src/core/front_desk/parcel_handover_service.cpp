/*
 * Sends one action to the cloud's handover function and hands back its reply object. The client
 * and session are checked, the active organization is awaited, and both are checked again before
 * the body is built and sent. Failures leave as exceptions.
 */
#include "core/front_desk/parcel_handover_service.h"

#include "core/app_error.h"
#include "core/saas/tenant/cloud_tenancy.h"
#include "core/saas/tenant/organization_source.h"
#include "platform/backend/backend_client.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QPointer>

namespace {

// A JSON value as text: a string as it is, anything else as its compact JSON.
QString fieldText(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    // QJsonDocument holds only an array or object at its top level, so the value is wrapped and
    // the brackets are cut off again: 42 becomes "[42]", then "42".
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

} // namespace

QCoro::Task<QJsonObject> ParcelHandoverService::call(QString action, QJsonObject payload)
{
    BackendClient* client = &CloudTenancy::clientOr(AppError::state(NotConnectedMessage));
    if (!client->auth().currentSession())
        throw AppError::state(NotConnectedMessage);
    // The client can be destroyed, or the user signed out, while the coroutine waits for the
    // organization. The guarded pointer turns null then, so both are tested again before use.
    QPointer<BackendClient> guard(client);
    const std::optional<QString> org = co_await OrganizationSource::current().activeOrganizationId();
    if (!guard || !guard->auth().currentSession())
        throw AppError::state(NotConnectedMessage);
    QJsonObject body{{QStringLiteral("action"), action},
                     {QStringLiteral("organization_id"),
                      org && !org->isEmpty() ? QJsonValue(*org) : QJsonValue(QJsonValue::Null)}};
    // insert() replaces an existing key, so a payload entry named "action" or "organization_id"
    // wins over the value set above.
    for (auto it = payload.constBegin(); it != payload.constEnd(); ++it)
        body.insert(it.key(), it.value());
    const QString name = Function;
    const QJsonValue reply = co_await guard->functions().invoke(name, body);
    if (!reply.isObject())
        throw AppError::generic(
            QStringLiteral("The handover service answered with something other than an object."));
    const QJsonObject map = reply.toObject();
    // A missing "error" and a null one both mean success; an empty string or false still throws.
    const QJsonValue error = map.value(QStringLiteral("error"));
    if (!error.isUndefined() && !error.isNull())
        throw AppError::state(fieldText(error));
    co_return map;
}
