/*
 * Turns a server row into a membership, where an absent or null column takes its fallback.
 */
#include "core/saas/tenant/tenant_membership.h"

namespace {

QString textOr(const QJsonObject& row, const QString& column, const QString& fallback)
{
    const QJsonValue v = row.value(column);
    if (v.isUndefined() || v.isNull())
        return fallback;
    // A number becomes its digits, 42 giving "42"; an empty string stays empty and does not take
    // the fallback.
    return v.isString() ? v.toString() : v.toVariant().toString();
}

} // namespace

TenantMembership TenantMembership::fromJson(const QJsonObject& row)
{
    TenantMembership m;
    m.organizationId = textOr(row, QStringLiteral("organization_id"), {});
    m.organizationName = textOr(row, QStringLiteral("organization_name"), {});
    m.role = textOr(row, QStringLiteral("role"), m.role);
    m.status = textOr(row, QStringLiteral("status"), m.status);
    return m;
}
