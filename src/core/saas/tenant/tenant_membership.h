#pragma once

#include <QJsonObject>
#include <QString>

// One active membership of the signed-in user in an organization.
struct TenantMembership {
    QString organizationId;
    QString organizationName;
    QString role = QStringLiteral("viewer");
    QString status = QStringLiteral("active");

    // Missing or null columns take the defaults above ("" for the identifiers).
    static TenantMembership fromJson(const QJsonObject& row);

    friend bool operator==(const TenantMembership&, const TenantMembership&) = default;
};
