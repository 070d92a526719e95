#pragma once

#include "core/scheduling/supabase_porter_task_repository.h"
#include "support/workspace_server.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// The porters' library tasks and weekly placements of one organization, written with the server
// key: the set-up of the porter store's and the porter planner's tests.
struct PorterTaskRows {
    using Tables = SupabasePorterTaskRepository;

    WorkspaceServer& server;
    QString organizationId;

    // A library task; its id.
    QString libraryTask(const QString& title, const QString& details = {}, bool active = true) const
    {
        return idOf(
            server.serviceInsert(Tables::TemplatesTable, QJsonObject{{"organization_id", organizationId},
                                                                     {"title", title},
                                                                     {"details", details},
                                                                     {"is_active", active}}));
    }
    // The task placed for a porter (1–6) on a weekday (1 Monday … 7 Sunday) at "HH:MM:SS"; its id.
    QString placement(const QString& templateId, int porter, int weekday, const QString& time,
                      int sortOrder = 0) const
    {
        return idOf(
            server.serviceInsert(Tables::PlacementsTable, QJsonObject{{"organization_id", organizationId},
                                                                      {"task_template_id", templateId},
                                                                      {"porter_number", porter},
                                                                      {"weekday", weekday},
                                                                      {"task_time", time},
                                                                      {"sort_order", sortOrder}}));
    }

private:
    static QString idOf(const QJsonArray& rows) { return rows.at(0).toObject().value("id").toString(); }
};
