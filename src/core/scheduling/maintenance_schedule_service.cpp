/*
 * Reads and writes the roster and schedule tables through the backend client, turning JSON rows
 * into variant maps on the way in and building column maps on the way out. Arguments are checked
 * before the first request, so a refused call has changed nothing. Roster lookups by name go
 * through findExact, which lets addRosterStaff revive a deactivated person instead of adding a
 * second one. A picture takes two calls: uploadRosterPhoto returns a path, and updateRosterStaff
 * stores it for listRoster to load. Multi-row work runs as separate requests, so a failure midway
 * keeps the rows already written.
 */
#include "core/scheduling/maintenance_schedule_service.h"

#include "core/app_error.h"
#include "platform/backend/backend_client.h"
#include "platform/clock.h"
#include "platform/environment.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

const QString RosterColumns = QStringLiteral("id, organization_id, name, position, color_hex, phone, "
                                             "birthday, photo_path, active, created_at, updated_at");
// The part after each "!" names the foreign key to follow, so renaming that constraint in the
// database breaks the query. The person's details arrive as nested maps beside the entry's own
// columns.
const QString ScheduleColumns =
    QStringLiteral("id, organization_id, staff_user_id, roster_staff_id, schedule_date, start_time, "
                   "end_time, schedule_type, "
                   "status, position, notes, created_by, created_at, updated_at, "
                   "profiles!maintenance_schedules_staff_user_id_profiles_fkey(full_name, avatar_path), "
                   "maintenance_staff_roster!maintenance_schedules_roster_staff_id_fkey(name, position)");

// Elements that are not objects are dropped, so the result can be shorter than the reply. A JSON
// null stays in the map as a null variant, which cellText and the isNull tests rely on.
QList<QVariantMap> scheduleMapRows(const QJsonArray& rows)
{
    QList<QVariantMap> result;
    for (const QJsonValue& row : rows) {
        if (row.isObject())
            result.append(row.toObject().toVariantMap());
    }
    return result;
}

// Stamps "updated_at" on changes; inserts leave that column out. The time comes from the
// environment's clock, so a replaced clock governs the stamps too.
QString nowUtcText()
{
    return Environment::current().clock().nowUtc().toString(Qt::ISODateWithMs);
}

// A variant holding nullptr becomes JSON null in the request, which clears the column; an empty
// QString would be stored as empty text.
QVariant textOrNull(const QString& text)
{
    return text.isEmpty() ? QVariant::fromValue(nullptr) : QVariant(text);
}

// An id that is present but empty counts as absent, so create's check for a person and the stored
// value agree.
QVariant idOrNull(const std::optional<QString>& id)
{
    return id && !id->isEmpty() ? QVariant(*id) : QVariant::fromValue(nullptr);
}

// A LIKE pattern matching the text itself, ignoring case: "%", "_" and "\" escaped. The REST
// service reads "*" as "%" whatever precedes it, so a "*" becomes "_" (any one character) and
// the caller keeps only exact matches of what comes back.
QString literalPattern(const QString& text)
{
    // "A*B_1" becomes "A_B\_1": the first "_" is a wildcard standing for the star, the second is
    // escaped and matches only an underscore.
    QString pattern;
    pattern.reserve(text.size() + 4);
    for (const QChar c : text) {
        if (c == u'%' || c == u'_' || c == u'\\')
            pattern += u'\\';
        pattern += c == u'*' ? u'_' : c;
    }
    return pattern;
}

// The values of an entry as create and update write them (built outside the coroutines:
// g++ 12 miscompiles initializer lists in a coroutine).
QVariantMap entryColumns(const ScheduleEntryValues& v)
{
    // Both person columns are written each time, the unused one as null, so moving an entry from a
    // roster person to a company member clears the old link. The organization and the creator are
    // left out on purpose: create adds them, and update must not alter them.
    return QVariantMap{
        {QStringLiteral("staff_user_id"), idOrNull(v.staffUserId)},
        {QStringLiteral("roster_staff_id"), idOrNull(v.rosterStaffId)},
        {QStringLiteral("schedule_date"), MaintenanceScheduleService::dateText(v.date)},
        {QStringLiteral("start_time"), v.startTime},
        {QStringLiteral("end_time"), v.endTime},
        {QStringLiteral("schedule_type"), v.type},
        {QStringLiteral("status"), v.status},
        {QStringLiteral("position"), v.position},
        {QStringLiteral("notes"), textOrNull(v.notes.trimmed())},
    };
}

// Builds a new row rather than cloning the source: the id and time stamps are not carried over,
// the status restarts as "Scheduled" and the creator is the user doing the copying. Type and
// position get their defaults only when the source is null or lacks the column; an empty text is
// copied as empty.
QVariantMap copiedEntry(const QVariantMap& source, const QString& organization, const QString& user,
                        const QDate& target)
{
    const QString type = MaintenanceScheduleService::cellText(source, "schedule_type");
    const QString position = MaintenanceScheduleService::cellText(source, "position");
    return QVariantMap{
        {QStringLiteral("organization_id"), organization},
        {QStringLiteral("staff_user_id"),
         textOrNull(MaintenanceScheduleService::cellText(source, "staff_user_id"))},
        {QStringLiteral("roster_staff_id"),
         textOrNull(MaintenanceScheduleService::cellText(source, "roster_staff_id"))},
        {QStringLiteral("schedule_date"), MaintenanceScheduleService::dateText(target)},
        {QStringLiteral("start_time"), source.value(QStringLiteral("start_time"))},
        {QStringLiteral("end_time"), source.value(QStringLiteral("end_time"))},
        {QStringLiteral("schedule_type"),
         source.value(QStringLiteral("schedule_type")).isNull() ? QStringLiteral("Regular Shift") : type},
        {QStringLiteral("status"), QStringLiteral("Scheduled")},
        {QStringLiteral("position"),
         source.value(QStringLiteral("position")).isNull() ? QStringLiteral("Maintenance") : position},
        {QStringLiteral("notes"), source.value(QStringLiteral("notes"))},
        {QStringLiteral("created_by"), user},
    };
}

} // namespace

// defaultColorFor picks by index, so reordering or resizing this list changes the colour later
// additions get. Rows already stored keep theirs, because the colour is saved with the row.
const QStringList& MaintenanceScheduleService::palette()
{
    static const QStringList colors{
        QStringLiteral("#6EC6E8"), QStringLiteral("#F6B73C"), QStringLiteral("#8FD694"),
        QStringLiteral("#B9A7E8"), QStringLiteral("#F28E8E"), QStringLiteral("#78A9D6"),
        QStringLiteral("#E6A6D8"), QStringLiteral("#8DD3C7"), QStringLiteral("#F4A261"),
        QStringLiteral("#A8DADC"), QStringLiteral("#C6B38E"), QStringLiteral("#9FB7B9"),
        QStringLiteral("#7BC8A4"), QStringLiteral("#D99AAB"), QStringLiteral("#90CAF9"),
    };
    return colors;
}

QString MaintenanceScheduleService::defaultColorFor(const QString& name, const QString& position)
{
    // Worked through for position "A" and name "B", the text is "A:B": 65, then 65 × 31 + 58 =
    // 2073, then 2073 × 31 + 66 = 64329. 64329 modulo 15 is 9, which gives #A8DADC.
    const QString text = position + QLatin1Char(':') + name;
    // 64 bits are needed: h stays below 2^31, but h × 31 does not fit in 32 bits before the modulo
    // is taken. It also never turns negative, so the index is valid.
    qint64 h = 0;
    for (const QChar c : text)
        h = (h * 31 + c.unicode()) % (qint64(1) << 31);
    return palette().at(int(h % palette().size()));
}

// Yields "Porter 1" to "Porter 6", then three technicians and five concierges. The position comes
// first in each pair, the reverse of the argument order of findRoster and addRosterStaff.
QList<QPair<QString, QString>> MaintenanceScheduleService::standardStaff()
{
    QList<QPair<QString, QString>> people;
    const auto add = [&people](const QString& position, int count) {
        for (int i = 1; i <= count; ++i)
            people.append({position, position + QLatin1Char(' ') + QString::number(i)});
    };
    add(QStringLiteral("Porter"), 6);
    add(QStringLiteral("Maintenance Technician"), 3);
    add(QStringLiteral("Concierge"), 5);
    return people;
}

QString MaintenanceScheduleService::dateText(const QDate& date)
{
    // The zero padding keeps text order equal to date order and matches the form the date filters
    // send. An invalid QDate would give "0000-00-00", so an optional date has to be tested before
    // it comes here.
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QString MaintenanceScheduleService::cellText(const QVariantMap& row, const char* column)
{
    const QVariant v = row.value(QLatin1String(column));
    return v.isNull() ? QString() : v.toString();
}

// The date is taken as written, without conversion to local time: "2025-03-12T23:30:00Z" stays the
// 12th wherever the program runs.
std::optional<QDate> MaintenanceScheduleService::readDate(const QVariant& value)
{
    if (value.isNull())
        return std::nullopt;
    const QString text = value.toString().trimmed();
    QDate date = QDate::fromString(text, Qt::ISODate);
    if (!date.isValid()) {
        // A full instant ("2025-03-12T00:00:00", "2025-03-12 08:00") reads as its date.
        const QDateTime instant = QDateTime::fromString(text, Qt::ISODate);
        if (instant.isValid())
            date = instant.date();
    }
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QString MaintenanceScheduleService::photoExtension(const QString& fileName)
{
    // Only the name decides; the bytes are not looked at. "team.photo.PNG" gives "png", while
    // "photo" (no dot) and "photo.gif" (not in the list) both give "jpg".
    const QStringList parts = fileName.split(QLatin1Char('.'));
    const QString extension = parts.size() < 2 ? QStringLiteral("jpg") : parts.last().toLower();
    static const QRegularExpression known(QStringLiteral("^(jpg|jpeg|png|webp)$"));
    return known.match(extension).hasMatch() ? extension : QStringLiteral("jpg");
}

QString MaintenanceScheduleService::photoContentType(const QString& extension)
{
    if (extension == QLatin1String("png"))
        return QStringLiteral("image/png");
    if (extension == QLatin1String("webp"))
        return QStringLiteral("image/webp");
    // Covers both "jpg" and "jpeg", the two other results photoExtension can return.
    return QStringLiteral("image/jpeg");
}

bool MaintenanceScheduleService::isColorHex(const QString& text)
{
    static const QRegularExpression hex(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    return hex.match(text).hasMatch();
}

// Returns a reference to the caller's own string, so it is valid only as long as that argument;
// the coroutines copy it into a local. Since they call it inside their bodies, the failure reaches
// the caller when the task is awaited.
const QString& MaintenanceScheduleService::organizationOr(const QString& organizationId,
                                                          const QString& missing)
{
    if (organizationId.isEmpty())
        throw AppError::generic(missing);
    return organizationId;
}

QCoro::Task<QList<MaintenanceScheduleService::Row>>
MaintenanceScheduleService::listRoster(QString organizationId) const
{
    const QString org = organizationOr(organizationId, RosterNoWorkspace);
    // Copied before the first suspension, so the later steps use the local pointer and do not
    // reach through "this" while the task is waiting.
    BackendClient* backend = m_client;
    const QJsonArray rows = co_await backend->from(RosterTable)
                                .select(RosterColumns)
                                .eq(QStringLiteral("organization_id"), org)
                                .eq(QStringLiteral("active"), true)
                                .order(QStringLiteral("position"))
                                .order(QStringLiteral("name"))
                                .execute();
    QList<Row> roster = scheduleMapRows(rows);
    const StorageBucket bucket = backend->storage().from(AssetsBucket);
    for (Row& row : roster) {
        const QString path = MaintenanceScheduleService::cellText(row, "photo_path").trimmed();
        // Someone without a picture gets a null "photo_url" and no "_photoBytes" key at all; a
        // failed download leaves that key present but null.
        if (path.isEmpty()) {
            row.insert(QStringLiteral("photo_url"), QVariant::fromValue(nullptr));
            continue;
        }
        QVariant bytes = QVariant::fromValue(nullptr);
        // The download and the link have separate try blocks, so one can fail and the other still
        // serve. Neither failure ends the loop, so one bad picture does not cost the whole roster.
        // The requests run one after another, person by person.
        try {
            bytes = co_await bucket.download(path);
        } catch (const std::exception&) {
            // The row stays, without its picture.
        }
        row.insert(QStringLiteral("_photoBytes"), bytes);
        QVariant link = QVariant::fromValue(nullptr);
        try {
            // The link expires after PhotoUrlSeconds, so a row kept longer than that needs a fresh
            // listRoster call for a working link.
            const QUrl url = co_await bucket.createSignedUrl(path, PhotoUrlSeconds);
            link = url.toString();
        } catch (const std::exception&) {
            // Without a link the picture shows from its bytes, or not at all.
        }
        row.insert(QStringLiteral("photo_url"), link);
    }
    co_return roster;
}

QCoro::Task<QList<MaintenanceScheduleService::Row>>
MaintenanceScheduleService::listSchedules(QString organizationId, QDate from, QDate to) const
{
    const QString org = organizationOr(organizationId, SchedulesNoWorkspace);
    // Entries are selected by their own date alone: a night shift starting the evening before
    // "from" is not returned, even if it ends inside the range. A "from" later than "to" matches
    // nothing.
    const QJsonArray rows = co_await m_client->from(SchedulesTable)
                                .select(ScheduleColumns)
                                .eq(QStringLiteral("organization_id"), org)
                                .gte(QStringLiteral("schedule_date"), dateText(from))
                                .lte(QStringLiteral("schedule_date"), dateText(to))
                                .order(QStringLiteral("schedule_date"))
                                .order(QStringLiteral("start_time"))
                                .execute();
    co_return scheduleMapRows(rows);
}

QCoro::Task<MaintenanceScheduleService::Row>
MaintenanceScheduleService::create(QString organizationId, ScheduleEntryValues values) const
{
    BackendClient& backend = *m_client;
    // The user is read once, before any request, and becomes the entry's "created_by".
    const std::optional<AuthUser> user = backend.auth().currentUser();
    if (organizationId.isEmpty() || !user)
        throw AppError::generic(NoCompanyOrUser);
    const QString& org = organizationId;
    // At least one id has to be given. Both may be, and then both are stored.
    if (idOrNull(values.staffUserId).isNull() && idOrNull(values.rosterStaffId).isNull())
        throw AppError::generic(NoStaffMember);
    QVariantMap row = entryColumns(values);
    row.insert(QStringLiteral("organization_id"), org);
    row.insert(QStringLiteral("created_by"), user->id);
    const QJsonValue body = QJsonObject::fromVariantMap(row);
    const QJsonArray written = co_await backend.from(SchedulesTable).insert(body, true);
    // Anything but exactly one returned object counts as refused, since the caller needs the
    // stored row, including its id.
    if (written.size() != 1 || !written.first().isObject())
        throw AppError::generic(ChangeRefused);
    co_return written.first().toObject().toVariantMap();
}

QCoro::Task<void> MaintenanceScheduleService::update(QString organizationId, QString id,
                                                     ScheduleEntryValues values) const
{
    BackendClient& backend = *m_client;
    const QString org = organizationOr(organizationId, NoWorkspace);
    QVariantMap columns = entryColumns(values);
    columns.insert(QStringLiteral("updated_at"), nowUtcText());
    const QJsonObject body = QJsonObject::fromVariantMap(columns);
    co_await OwnRowChange::update(backend, SchedulesTable, org, id, body);
}

QCoro::Task<void> MaintenanceScheduleService::remove(QString organizationId, QString id) const
{
    BackendClient& backend = *m_client;
    const QString org = organizationOr(organizationId, NoWorkspace);
    // Filtering by organization as well as id means another organization's entry cannot match.
    // Removing the same entry twice fails the second time, because no row comes back.
    const QJsonArray removed = co_await backend.from(SchedulesTable)
                                   .eq(QStringLiteral("id"), id)
                                   .eq(QStringLiteral("organization_id"), org)
                                   .remove(true);
    if (removed.isEmpty())
        throw AppError::generic(ChangeRefused);
}

// Each row is inserted, then clears the same person's other entries at that date and start. If it
// fails midway, the earlier copies stay; running it again replaces them, except for rows naming
// nobody, which are added once more. When two source rows share person, weekday and start, the
// later one replaces the copy of the earlier, and both are counted.
QCoro::Task<int> MaintenanceScheduleService::copyWeek(QString organizationId, QList<Row> sourceRows,
                                                      QDate targetWeekStart) const
{
    BackendClient& backend = *m_client;
    const std::optional<AuthUser> user = backend.auth().currentUser();
    if (organizationId.isEmpty() || !user)
        throw AppError::generic(NoCompanyOrUser);
    const QString& org = organizationId;
    int copied = 0;
    for (const Row& source : sourceRows) {
        const std::optional<QDate> date = readDate(source.value(QStringLiteral("schedule_date")));
        // A row whose date cannot be read is skipped and not counted, so the result can be lower
        // than the number of rows given.
        if (!date)
            continue;
        // dayOfWeek runs from 1 (Monday) to 7 (Sunday), so a Wednesday adds 3 - 1 = 2 days.
        // Weekdays are kept only if targetWeekStart is itself a Monday, which is not checked here.
        const QDate target = targetWeekStart.addDays(date->dayOfWeek() - 1);
        const QJsonValue body = QJsonObject::fromVariantMap(copiedEntry(source, org, user->id, target));
        // The copy is written first, so that a failure before the replace leaves a duplicate
        // rather than a lost entry.
        const QJsonArray written = co_await backend.from(SchedulesTable).insert(body, true);
        if (written.size() != 1 || !written.first().isObject())
            throw AppError::generic(ChangeRefused);
        // Goes through a variant so that a numeric id becomes text as well; QJsonValue::toString
        // would give an empty string for a number. The id must be right, as it alone keeps the new
        // row out of the delete below.
        const QString newId = written.first().toObject().value(QStringLiteral("id")).toVariant().toString();
        const QString roster = MaintenanceScheduleService::cellText(source, "roster_staff_id");
        const QString member = MaintenanceScheduleService::cellText(source, "staff_user_id");
        // A row naming nobody replaces nothing: no other person's entry may go.
        if (!roster.isEmpty() || !member.isEmpty()) {
            // Only the start time has to agree; end time, type and status are ignored. Copying an
            // 08:00 shift replaces the person's 08:00 entry of that day and leaves one starting at
            // 09:00.
            PostgrestQuery replace =
                backend.from(SchedulesTable)
                    .eq(QStringLiteral("organization_id"), org)
                    .eq(QStringLiteral("schedule_date"), dateText(target))
                    .eq(QStringLiteral("start_time"),
                        QJsonValue::fromVariant(source.value(QStringLiteral("start_time"))))
                    .neq(QStringLiteral("id"), newId);
            // The roster id wins when a row carries both ids, and the member id is then not
            // compared.
            replace = !roster.isEmpty() ? replace.eq(QStringLiteral("roster_staff_id"), roster)
                                        : replace.eq(QStringLiteral("staff_user_id"), member);
            // An empty slot has nothing to delete, so unlike in remove, finding no row is no
            // failure and the result is not checked.
            co_await replace.remove();
        }
        ++copied;
    }
    co_return copied;
}

QCoro::Task<std::optional<MaintenanceScheduleService::Row>>
MaintenanceScheduleService::findExact(BackendClient& client, QString organization, QString name,
                                      QString position)
{
    // Letter case is ignored for the name only; the position must match exactly. There is no
    // filter on "active", so deactivated people are found too, which addRosterStaff depends on to
    // revive them.
    const QJsonArray rows = co_await client.from(RosterTable)
                                .select(QStringLiteral("id, name, position, active"))
                                .eq(QStringLiteral("organization_id"), organization)
                                .ilike(QStringLiteral("name"), literalPattern(name))
                                .eq(QStringLiteral("position"), position)
                                .execute();
    std::optional<Row> found;
    for (const Row& row : scheduleMapRows(rows)) {
        // Drops the extra rows a wildcard lets in: a search for "A*B" also brings back "AXB".
        if (MaintenanceScheduleService::cellText(row, "name").compare(name, Qt::CaseInsensitive) != 0)
            continue;
        // With two matches there is no telling which person is meant, so the call fails rather
        // than reviving or returning an arbitrary one.
        if (found)
            throw AppError::generic(
                QStringLiteral("More than one roster row is named %1 in %2.").arg(name, position));
        found = row;
    }
    co_return found;
}

QCoro::Task<std::optional<MaintenanceScheduleService::Row>>
MaintenanceScheduleService::findRoster(QString organizationId, QString name, QString position) const
{
    // Answers "nobody" instead of failing, unlike the methods that change rows.
    if (organizationId.isEmpty())
        co_return std::nullopt;
    co_return co_await findExact(*m_client, organizationId, name.trimmed(), position.trimmed());
}

QCoro::Task<MaintenanceScheduleService::Row>
MaintenanceScheduleService::addRosterStaff(QString organizationId, QString name, QString position) const
{
    BackendClient& backend = *m_client;
    const QString org = organizationOr(organizationId, NoWorkspace);
    // Trimmed before the lookup, the colour hash and the insert, so all three see the same text
    // and " Ann " finds "Ann".
    name = name.trimmed();
    position = position.trimmed();
    if (name.isEmpty() || position.isEmpty())
        throw AppError::generic(NameAndPositionRequired);
    const std::optional<Row> found = co_await findExact(backend, org, name, position);
    if (!found) {
        QJsonObject row;
        row.insert(QStringLiteral("organization_id"), org);
        row.insert(QStringLiteral("name"), name);
        row.insert(QStringLiteral("position"), position);
        row.insert(QStringLiteral("color_hex"), defaultColorFor(name, position));
        const QJsonValue body = row;
        const QJsonArray written = co_await backend.from(RosterTable).insert(body, true);
        if (written.size() != 1 || !written.first().isObject())
            throw AppError::generic(ChangeRefused);
        co_return written.first().toObject().toVariantMap();
    }
    // Only a real boolean true counts as active. toBool alone would also accept a text such as
    // "true", so the type is tested too; null or a missing value leads to reactivation.
    if (found->value(QStringLiteral("active")).toBool() != true ||
        found->value(QStringLiteral("active")).typeId() != QMetaType::Bool) {
        // Only the flag and the stamp are written, so a returning person keeps their id, colour,
        // phone and picture, and older entries still point to them.
        QJsonObject values;
        values.insert(QStringLiteral("active"), true);
        values.insert(QStringLiteral("updated_at"), nowUtcText());
        const QJsonArray changed =
            co_await backend.from(RosterTable)
                .eq(QStringLiteral("id"), found->value(QStringLiteral("id")).toString())
                .eq(QStringLiteral("organization_id"), org)
                .update(values, true);
        if (changed.isEmpty() || !changed.first().isObject())
            throw AppError::generic(ChangeRefused);
        co_return changed.first().toObject().toVariantMap();
    }
    // This row holds just the four columns findExact selects, so callers cannot count on a colour
    // or phone in it.
    co_return *found;
}

QCoro::Task<int> MaintenanceScheduleService::addStandardStaff(QString organizationId) const
{
    int created = 0;
    for (const auto& [position, name] : standardStaff()) {
        // Looked up first because addRosterStaff does not tell whether it inserted or found the
        // person. Someone merely reactivated is therefore not counted. Without an organization the
        // lookup finds nobody, and addRosterStaff then fails on the first person.
        const std::optional<Row> found = co_await findRoster(organizationId, name, position);
        // Awaited in turn and through "this", so the service object must outlive the task. After a
        // failure the people already added stay, and another run finds them and carries on.
        co_await addRosterStaff(organizationId, name, position);
        if (!found)
            ++created;
    }
    co_return created;
}

QCoro::Task<void> MaintenanceScheduleService::updateRosterStaff(QString organizationId, QString id,
                                                                QString name, QString phone,
                                                                std::optional<QDate> birthday,
                                                                QString colorHex,
                                                                std::optional<QString> photoPath) const
{
    BackendClient& backend = *m_client;
    const QString org = organizationOr(organizationId, NoWorkspace);
    if (name.trimmed().isEmpty())
        throw AppError::generic(NameRequired);
    if (!isColorHex(colorHex))
        throw AppError::generic(InvalidColor);
    // Replaces the whole set of editable fields: an empty phone or an absent birthday clears the
    // stored value. The position is not among them and stays as it is.
    QVariantMap values;
    values.insert(QStringLiteral("name"), name.trimmed());
    values.insert(QStringLiteral("phone"), textOrNull(phone.trimmed()));
    values.insert(QStringLiteral("birthday"), birthday && birthday->isValid() ? QVariant(dateText(*birthday))
                                                                              : QVariant::fromValue(nullptr));
    // No path means the picture is cleared, not left alone, so a caller that keeps the picture has
    // to pass the stored path again.
    values.insert(QStringLiteral("photo_path"),
                  photoPath ? QVariant(*photoPath) : QVariant::fromValue(nullptr));
    values.insert(QStringLiteral("color_hex"), colorHex.toUpper());
    values.insert(QStringLiteral("updated_at"), nowUtcText());
    const QJsonObject body = QJsonObject::fromVariantMap(values);
    co_await OwnRowChange::update(backend, RosterTable, org, id, body);
}

// Hides the person instead of deleting the row: listRoster leaves them out, schedule entries keep
// their reference, and adding the same name and position again brings them back.
QCoro::Task<void> MaintenanceScheduleService::removeRosterStaff(QString organizationId, QString id) const
{
    BackendClient& backend = *m_client;
    const QString org = organizationOr(organizationId, NoWorkspace);
    QVariantMap values;
    values.insert(QStringLiteral("active"), false);
    values.insert(QStringLiteral("updated_at"), nowUtcText());
    const QJsonObject body = QJsonObject::fromVariantMap(values);
    co_await OwnRowChange::update(backend, RosterTable, org, id, body);
}

QCoro::Task<QString> MaintenanceScheduleService::uploadRosterPhoto(QString organizationId, QByteArray bytes,
                                                                   QString fileName, QString rosterId) const
{
    BackendClient& backend = *m_client;
    const QString org = organizationOr(organizationId, NoWorkspace);
    const QString extension = photoExtension(fileName);
    // The name is built from the roster id, so a new picture of the same type goes to the same
    // path. One of another type, "png" after "jpg", goes to a different path, and the row's
    // "photo_path" decides which is shown.
    const QString path = org + QStringLiteral("/staff-avatars/") + rosterId + QLatin1Char('.') + extension;
    const StorageBucket bucket = backend.storage().from(AssetsBucket);
    co_await bucket.upload(path, bytes, photoContentType(extension), QStringLiteral("3600"), true);
    // Read back at once, so a path is returned only for a picture that can be loaded. A failing
    // download passes on its own error; an empty one becomes PhotoNotReadBack.
    const QByteArray back = co_await bucket.download(path);
    if (back.isEmpty())
        throw AppError::generic(PhotoNotReadBack);
    // The roster row is not touched here; the picture shows only after updateRosterStaff has
    // stored this path.
    co_return path;
}
