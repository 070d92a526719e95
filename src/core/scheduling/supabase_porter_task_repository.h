#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

class BackendClient;

// The porters' weekly task plan in the cloud: the task library ("maintenance_task_templates"),
// the weekly placements ("maintenance_recurring_tasks", each with its library task embedded)
// and the six porter names ("maintenance_porter_names", one row per organization). The caller
// gives the organization; every query is filtered by it. A change the row rules hide (no row
// comes back) is a failure; the backend's errors pass unchanged. A value over the backend client.
class SupabasePorterTaskRepository {
public:
    static inline const QString TemplatesTable = QStringLiteral("maintenance_task_templates");
    static inline const QString PlacementsTable = QStringLiteral("maintenance_recurring_tasks");
    static inline const QString NamesTable = QStringLiteral("maintenance_porter_names");

    explicit SupabasePorterTaskRepository(BackendClient& client);

    // Active and archived templates, title from Z to A.
    QCoro::Task<QJsonArray> templates(QString organizationId) const;
    QCoro::Task<void> insertTemplate(QString organizationId, QString title, QString details,
                                     QString createdBy) const;
    // Only the organization's row; these name the columns they write, updated_at included.
    QCoro::Task<void> updateTemplate(QString organizationId, QString id, QJsonObject values) const;

    // One porter's placements with their "task_template", Sunday first, latest time first,
    // higher sort_order first.
    QCoro::Task<QJsonArray> placements(QString organizationId, int porterNumber) const;
    QCoro::Task<void> insertPlacement(QString organizationId, QJsonObject values) const;
    QCoro::Task<void> updatePlacement(QString organizationId, QString id, QJsonObject values) const;
    QCoro::Task<void> removePlacement(QString organizationId, QString id) const;

    // The stored "porter_names" of the organization; none without a row.
    QCoro::Task<std::optional<QJsonValue>> porterNames(QString organizationId) const;
    // Writes the six names over the organization's row, or makes it.
    QCoro::Task<void> savePorterNames(QString organizationId, QStringList names, QString updatedAt) const;

private:
    BackendClient* m_client;
};
