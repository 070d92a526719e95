/*
 * Checks requests about task templates, weekly placements and porter names, and hands the accepted
 * ones to a repository built for that call. The checks run before the one awaited repository call,
 * so rejected input sends nothing. Text is measured and stored in trimmed form, and reads are
 * turned into maps or six names on the way back. The service holds just a pointer to the client,
 * which must outlive it and any operation still waiting.
 */
#include "core/scheduling/porter_daily_task_service.h"

#include "core/app_error.h"
#include "core/scheduling/supabase_porter_task_repository.h"
#include "platform/backend/backend_client.h"
#include "platform/clock.h"
#include "platform/environment.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

// Stamps updated_at values from the environment's clock, as ISO text with milliseconds.
QString porterNowUtcText()
{
    return Environment::current().clock().nowUtc().toString(Qt::ISODateWithMs);
}

// Only the rows that are maps.
QList<QVariantMap> porterMapRows(const QJsonArray& rows)
{
    QList<QVariantMap> result;
    for (const QJsonValue& row : rows) {
        // Entries that are not objects are skipped, so the list can be shorter than the array.
        if (row.isObject())
            result.append(row.toObject().toVariantMap());
    }
    return result;
}

// Built outside the coroutines: g++ 12 miscompiles initializer lists in a coroutine.
QJsonObject textChange(const QString& title, const QString& details)
{
    // Trims as templateProblem does, so the stored text is the text that was measured. The active
    // flag is not among the values.
    return QJsonObject{{QStringLiteral("title"), title.trimmed()},
                       {QStringLiteral("details"), details.trimmed()},
                       {QStringLiteral("updated_at"), porterNowUtcText()}};
}

// Carries the flag and the time stamp alone; title and details are not sent.
QJsonObject activeChange(bool active)
{
    return QJsonObject{{QStringLiteral("is_active"), active},
                       {QStringLiteral("updated_at"), porterNowUtcText()}};
}

// The organization is not in this object; placeTask passes it to the repository separately. The
// minute must already be checked, as it is formatted without a range test.
QJsonObject newPlacement(int porterNumber, const QString& templateId, int minuteOfDay, int weekday,
                         const QString& user)
{
    return QJsonObject{{QStringLiteral("weekday"), weekday},
                       {QStringLiteral("porter_number"), porterNumber},
                       {QStringLiteral("task_template_id"), templateId},
                       {QStringLiteral("task_time"), PorterDailyTaskService::timeText(minuteOfDay)},
                       {QStringLiteral("created_by"), user}};
}

// Leaves out the template id and the creator: a move changes when and by whom a task is done, not
// which task it is.
QJsonObject movedPlacement(int porterNumber, int minuteOfDay, int weekday)
{
    return QJsonObject{{QStringLiteral("weekday"), weekday},
                       {QStringLiteral("porter_number"), porterNumber},
                       {QStringLiteral("task_time"), PorterDailyTaskService::timeText(minuteOfDay)},
                       {QStringLiteral("updated_at"), porterNowUtcText()}};
}

// Blank names stay in the list as empty strings, so an index still stands for the same porter.
QStringList trimmedAll(const QStringList& names)
{
    QStringList trimmed;
    for (const QString& name : names)
        trimmed.append(name.trimmed());
    return trimmed;
}

} // namespace

QString PorterDailyTaskService::defaultName(int porterNumber)
{
    return QStringLiteral("Porter ") + QString::number(porterNumber);
}

// Index 0 holds porter 1, the same positions that normalisedNames relies on.
QStringList PorterDailyTaskService::defaultNames()
{
    QStringList names;
    for (int porter = 1; porter <= PorterCount; ++porter)
        names.append(defaultName(porter));
    return names;
}

QStringList PorterDailyTaskService::normalisedNames(const QVariant& stored)
{
    // An invalid variant, which listPorterNames passes when nothing is stored, also ends here.
    if (stored.typeId() != QMetaType::QVariantList)
        return defaultNames();
    const QVariantList entries = stored.toList();
    // A list of another length is neither padded nor cut: five stored names give six defaults.
    if (entries.size() != PorterCount)
        return defaultNames();
    QStringList names;
    for (int i = 0; i < PorterCount; ++i) {
        const QVariant entry = entries.at(i);
        // Null and blank entries are treated alike. If the second entry is " ", it becomes "Porter
        // 2", while the other five keep their stored names.
        const QString name = entry.isNull() ? QString() : entry.toString().trimmed();
        names.append(name.isEmpty() ? defaultName(i + 1) : name);
    }
    return names;
}

// Both parts are padded to two digits and the seconds are fixed: 1320 / 60 = 22 with remainder 0
// gives "22:00:00".
QString PorterDailyTaskService::timeText(int minuteOfDay)
{
    return QStringLiteral("%1:%2:00")
        .arg(minuteOfDay / 60, 2, 10, QLatin1Char('0'))
        .arg(minuteOfDay % 60, 2, 10, QLatin1Char('0'));
}

// Title problems come before details problems, and empty details are accepted. QString::size
// counts UTF-16 units, so a title of 150 units passes, 151 fails, and a character outside the
// basic plane counts as two.
QString PorterDailyTaskService::templateProblem(const QString& title, const QString& details)
{
    const QString name = title.trimmed();
    if (name.isEmpty())
        return TitleRequired;
    if (name.size() > TitleLimit)
        return TitleTooLong;
    if (details.trimmed().size() > DetailsLimit)
        return DetailsTooLong;
    return {};
}

QString PorterDailyTaskService::namesProblem(const QStringList& names)
{
    // A wrong count is a mistake in the calling code and throws; blank or long names are returned
    // as a sentence that can be shown to the user.
    if (names.size() != PorterCount)
        throw AppError::argument(QStringLiteral("names"),
                                 QString::number(names.size()) + QStringLiteral(" names"), SixNames);
    const QStringList trimmed = trimmedAll(names);
    for (const QString& name : trimmed) {
        if (name.isEmpty())
            return NameRequired;
    }
    // A second loop, so that a blank name anywhere is reported before a long one: with porter 1
    // too long and porter 6 blank, the answer is NameRequired.
    for (const QString& name : trimmed) {
        if (name.size() > NameLimit)
            return NameTooLong;
    }
    return {};
}

// Returns a reference to its argument, not a copy, so the result is valid only as long as that
// string; the operations copy it into a local at once. Only an empty id is refused; spaces are not
// trimmed.
const QString& PorterDailyTaskService::organizationOr(const QString& organizationId)
{
    if (organizationId.isEmpty())
        throw AppError::generic(NoWorkspace);
    return organizationId;
}

// A user with an empty id counts as signed out, so created_by is never sent empty. The caller
// passes the sentence, as it names the action that needs the sign-in.
QString PorterDailyTaskService::userId(BackendClient& backend, const QString& signInSentence)
{
    const std::optional<AuthUser> user = backend.auth().currentUser();
    if (!user || user->id.isEmpty())
        throw AppError::generic(signInSentence);
    return user->id;
}

void PorterDailyTaskService::validateWeekday(int weekday)
{
    if (weekday < 1 || weekday > 7)
        throw AppError::argument(QStringLiteral("weekday"), QString::number(weekday), WeekdayRange);
}

// The first failing check decides the message. A bad weekday is an argument error, while a bad
// porter or time gives a plain sentence.
void PorterDailyTaskService::validatePlacement(int weekday, int porterNumber, int minuteOfDay)
{
    validateWeekday(weekday);
    if (porterNumber < 1 || porterNumber > PorterCount)
        throw AppError::generic(PorterRange);
    // 390 passes; 375 fails because 375 % 30 = 15; 1350 fails as later than 1320. The remainder is
    // counted from midnight, which suits the grid only while FirstMinute is itself a multiple of
    // MinuteStep.
    if (minuteOfDay < FirstMinute || minuteOfDay > LastMinute || minuteOfDay % MinuteStep != 0)
        throw AppError::generic(HalfHour);
}

// Throwing form of templateProblem, shared by create and update so that both apply the same
// limits.
void PorterDailyTaskService::validateTemplate(const QString& title, const QString& details)
{
    const QString problem = templateProblem(title, details);
    if (!problem.isEmpty())
        throw AppError::generic(problem);
}

// Like the other operations, takes its strings by value, since a coroutine's reference parameters
// could dangle once it suspends.
QCoro::Task<QList<PorterDailyTaskService::Row>>
PorterDailyTaskService::listTaskTemplates(QString organizationId) const
{
    BackendClient& backend = *m_client;
    const QString org = organizationOr(organizationId);
    const SupabasePorterTaskRepository repository(backend);
    const QJsonArray rows = co_await repository.templates(org);
    co_return porterMapRows(rows);
}

QCoro::Task<void> PorterDailyTaskService::createTemplate(QString organizationId, QString title,
                                                         QString details) const
{
    BackendClient& backend = *m_client;
    // The user comes before the organization, so a signed-out caller is told to sign in rather
    // than to choose a workspace.
    const QString user = userId(backend, SignInToSave);
    const QString org = organizationOr(organizationId);
    const SupabasePorterTaskRepository repository(backend);
    validateTemplate(title, details);
    const QString name = title.trimmed();
    const QString text = details.trimmed();
    co_await repository.insertTemplate(org, name, text, user);
}

// Unlike createTemplate, this needs no user id, because textChange writes no creator.
QCoro::Task<void> PorterDailyTaskService::updateTemplate(QString organizationId, QString templateId,
                                                         QString title, QString details) const
{
    BackendClient& backend = *m_client;
    const QString org = organizationOr(organizationId);
    const SupabasePorterTaskRepository repository(backend);
    validateTemplate(title, details);
    const QJsonObject values = textChange(title, details);
    co_await repository.updateTemplate(org, templateId, values);
}

// Changes the template's flag only; no placement is touched here.
QCoro::Task<void> PorterDailyTaskService::setTemplateActive(QString organizationId, QString templateId,
                                                            bool active) const
{
    BackendClient& backend = *m_client;
    const QString org = organizationOr(organizationId);
    const SupabasePorterTaskRepository repository(backend);
    const QJsonObject values = activeChange(active);
    co_await repository.updateTemplate(org, templateId, values);
}

QCoro::Task<QList<PorterDailyTaskService::Row>>
PorterDailyTaskService::listForPorterWeek(QString organizationId, int porterNumber) const
{
    // Checked before the organization, so a bad number is reported even when no workspace is
    // chosen. Here it is an argument error, whereas validatePlacement gives the same sentence as a
    // generic one.
    if (porterNumber < 1 || porterNumber > PorterCount)
        throw AppError::argument(QStringLiteral("porterNumber"), QString::number(porterNumber), PorterRange);
    BackendClient& backend = *m_client;
    const QString org = organizationOr(organizationId);
    const SupabasePorterTaskRepository repository(backend);
    const QJsonArray rows = co_await repository.placements(org, porterNumber);
    co_return porterMapRows(rows);
}

QCoro::Task<void> PorterDailyTaskService::placeTask(QString organizationId, int porterNumber,
                                                    QString taskTemplateId, int minuteOfDay,
                                                    int weekday) const
{
    BackendClient& backend = *m_client;
    // Signed out there is no active organization either: the sign-in sentence goes first.
    const QString user = userId(backend, SignInToPlace);
    const QString org = organizationOr(organizationId);
    const SupabasePorterTaskRepository repository(backend);
    // Must come before newPlacement, which formats the minute unchecked. The template id is passed
    // on without a check.
    validatePlacement(weekday, porterNumber, minuteOfDay);
    const QJsonObject values = newPlacement(porterNumber, taskTemplateId, minuteOfDay, weekday, user);
    co_await repository.insertPlacement(org, values);
}

// Day, porter and time are all written, so a caller changing one of them must pass the current
// values of the other two.
QCoro::Task<void> PorterDailyTaskService::moveTask(QString organizationId, QString placementId,
                                                   int porterNumber, int minuteOfDay, int weekday) const
{
    BackendClient& backend = *m_client;
    const QString org = organizationOr(organizationId);
    const SupabasePorterTaskRepository repository(backend);
    validatePlacement(weekday, porterNumber, minuteOfDay);
    const QJsonObject values = movedPlacement(porterNumber, minuteOfDay, weekday);
    co_await repository.updatePlacement(org, placementId, values);
}

QCoro::Task<void> PorterDailyTaskService::removeTaskPlacement(QString organizationId,
                                                              QString placementId) const
{
    BackendClient& backend = *m_client;
    const QString org = organizationOr(organizationId);
    const SupabasePorterTaskRepository repository(backend);
    co_await repository.removePlacement(org, placementId);
}

QCoro::Task<QStringList> PorterDailyTaskService::listPorterNames(QString organizationId) const
{
    BackendClient& backend = *m_client;
    const QString org = organizationOr(organizationId);
    const SupabasePorterTaskRepository repository(backend);
    const std::optional<QJsonValue> stored = co_await repository.porterNames(org);
    // A stored JSON array becomes a QVariantList here, the one type normalisedNames accepts; the
    // caller gets six names whatever was stored.
    co_return normalisedNames(stored ? stored->toVariant() : QVariant());
}

QCoro::Task<void> PorterDailyTaskService::savePorterNames(QString organizationId, QStringList names) const
{
    // The names are checked before the organization, so a blank name is reported first even when
    // no workspace is chosen.
    const QString problem = namesProblem(names);
    if (!problem.isEmpty())
        throw AppError::generic(problem);
    BackendClient& backend = *m_client;
    const QString org = organizationOr(organizationId);
    const SupabasePorterTaskRepository repository(backend);
    // Trimmed again because namesProblem works on its own copy and leaves the argument as it was.
    const QStringList trimmed = trimmedAll(names);
    co_await repository.savePorterNames(org, trimmed, porterNowUtcText());
}
