/*
 * Reads and writes the porter plan through a BackendClient, with one awaited request or update
 * helper call per method. Reads hand back JSON as received, and writes build their body first and
 * then send it. The organization travels with every call, as a filter or as a column of the new
 * row. The object keeps just a pointer to the client and caches nothing, so a caller has to read
 * again to see a change.
 */
#include "core/scheduling/supabase_porter_task_repository.h"

#include "core/app_error.h"
#include "core/scheduling/porter_daily_task_service.h"
#include "platform/backend/backend_client.h"

namespace {

const QString TemplateColumns =
    QStringLiteral("id, organization_id, title, details, is_active, sort_order, created_at, updated_at");
// The last part embeds the related template: "task_template" is the key it gets in each result
// row, and the name after "!" picks the foreign key to follow. Renaming that constraint in the
// database breaks this query.
const QString PlacementColumns = QStringLiteral(
    "id, organization_id, weekday, porter_number, task_template_id, task_time, sort_order, "
    "created_by, created_at, updated_at, "
    "task_template:maintenance_task_templates!maintenance_recurring_tasks_task_template_id_fkey"
    "(id, title, details, is_active)");

// Built outside the coroutines: g++ 12 miscompiles initializer lists in a coroutine.
QJsonObject templateRow(const QString& organizationId, const QString& title, const QString& details,
                        const QString& createdBy)
{
    // id, is_active and sort_order are not sent, so their values in a new template are left to the
    // database.
    return QJsonObject{{QStringLiteral("organization_id"), organizationId},
                       {QStringLiteral("title"), title},
                       {QStringLiteral("details"), details},
                       {QStringLiteral("created_by"), createdBy}};
}

// The names are written as given; neither their number nor their order is checked here.
QJsonObject namesRow(const QString& organizationId, const QStringList& names, const QString& updatedAt)
{
    return QJsonObject{{QStringLiteral("organization_id"), organizationId},
                       {QStringLiteral("porter_names"), QJsonArray::fromStringList(names)},
                       {QStringLiteral("updated_at"), updatedAt}};
}

} // namespace

// The client is borrowed, not owned, and must outlive this object and its running tasks.
SupabasePorterTaskRepository::SupabasePorterTaskRepository(BackendClient& client) : m_client(&client) {}

QCoro::Task<QJsonArray> SupabasePorterTaskRepository::templates(QString organizationId) const
{
    co_return co_await m_client->from(TemplatesTable)
        .select(TemplateColumns)
        .eq(QStringLiteral("organization_id"), organizationId)
        .order(QStringLiteral("title"))
        .execute();
}

// Parameters are taken by value so that the coroutine holds its own copies while suspended;
// references could outlast the caller's strings.
QCoro::Task<void> SupabasePorterTaskRepository::insertTemplate(QString organizationId, QString title,
                                                               QString details, QString createdBy) const
{
    const QJsonValue body = templateRow(organizationId, title, details, createdBy);
    co_await m_client->from(TemplatesTable).insert(body);
}

// Nothing is added to values, so the caller must include updated_at.
QCoro::Task<void> SupabasePorterTaskRepository::updateTemplate(QString organizationId, QString id,
                                                               QJsonObject values) const
{
    co_await OwnRowChange::update(*m_client, TemplatesTable, organizationId, id, values);
}

// The sort keys apply in turn: weekday first, task_time among equal weekdays, sort_order among
// equal times.
QCoro::Task<QJsonArray> SupabasePorterTaskRepository::placements(QString organizationId,
                                                                 int porterNumber) const
{
    co_return co_await m_client->from(PlacementsTable)
        .select(PlacementColumns)
        .eq(QStringLiteral("organization_id"), organizationId)
        .eq(QStringLiteral("porter_number"), porterNumber)
        .order(QStringLiteral("weekday"))
        .order(QStringLiteral("task_time"))
        .order(QStringLiteral("sort_order"))
        .execute();
}

QCoro::Task<void> SupabasePorterTaskRepository::insertPlacement(QString organizationId,
                                                                QJsonObject values) const
{
    // Set after the caller's values are in, so the organizationId argument replaces an
    // organization_id already among them. The object is a copy, and the caller's own stays
    // unchanged.
    values.insert(QStringLiteral("organization_id"), organizationId);
    const QJsonValue body = values;
    co_await m_client->from(PlacementsTable).insert(body);
}

QCoro::Task<void> SupabasePorterTaskRepository::updatePlacement(QString organizationId, QString id,
                                                                QJsonObject values) const
{
    // Both the organization and the id go along, so an id belonging to another organization is not
    // enough to pick a row.
    co_await OwnRowChange::update(*m_client, PlacementsTable, organizationId, id, values);
}

QCoro::Task<void> SupabasePorterTaskRepository::removePlacement(QString organizationId, QString id) const
{
    const QJsonArray removed = co_await m_client->from(PlacementsTable)
                                   .eq(QStringLiteral("id"), id)
                                   .eq(QStringLiteral("organization_id"), organizationId)
                                   .remove(true);
    // A delete that matches no row is not an error in itself, so the empty answer is turned into
    // one here. Removing the same placement twice therefore throws the second time.
    if (removed.isEmpty())
        throw AppError::generic(PorterDailyTaskService::ChangeRefused);
}

QCoro::Task<std::optional<QJsonValue>> SupabasePorterTaskRepository::porterNames(QString organizationId) const
{
    const std::optional<QJsonObject> row = co_await m_client->from(NamesTable)
                                               .select(QStringLiteral("porter_names"))
                                               .eq(QStringLiteral("organization_id"), organizationId)
                                               .maybeSingle();
    // Separates two cases for the caller: no row gives nullopt, while a row whose column is null
    // gives a JSON null value.
    if (!row)
        co_return std::nullopt;
    co_return row->value(QStringLiteral("porter_names"));
}

QCoro::Task<void> SupabasePorterTaskRepository::savePorterNames(QString organizationId, QStringList names,
                                                                QString updatedAt) const
{
    const QJsonValue body = namesRow(organizationId, names, updatedAt);
    // organization_id is the conflict column: the first save creates the row and later ones
    // overwrite it, replacing the stored list as a whole rather than merging names. This needs a
    // unique constraint on that column.
    co_await m_client->from(NamesTable).upsert(body, QStringLiteral("organization_id"));
}
