#pragma once

#include <QJsonArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class BackendClient;

// The organization's outside vendors, cloud table "organization_vendors": a name and one contact
// number each. Rows are objects keyed by column name. The caller gives the organization; every
// query is filtered by it. An update or removal the row rules hide (no row affected) is a
// failure; the backend's errors pass to the caller.
class VendorRepository {
public:
    static inline const QString Table = QStringLiteral("organization_vendors");
    static inline const QString NothingChanged = QStringLiteral("No row was changed.");
    static constexpr int ListLimit = 50;

    explicit VendorRepository(BackendClient& client);
    // Over the process's backend client; none without a ready cloud.
    static std::optional<VendorRepository> current();

    // id, name, phone of the vendors whose names sort last, from Z (rows without a name last).
    QCoro::Task<QJsonArray> list(QString organizationId, int limit = ListLimit) const;
    QCoro::Task<void> add(QString organizationId, QString createdBy, QString name, QString phone) const;
    QCoro::Task<void> update(QString organizationId, QString id, QString name, QString phone) const;
    QCoro::Task<void> remove(QString organizationId, QString id) const;

private:
    BackendClient* m_client;
};
