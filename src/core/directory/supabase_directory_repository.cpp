/*
 * Keeps a resident directory in step with cloud tables and a storage bucket, all of it limited to
 * one organization and its earliest-created building. Reading pages through the building's
 * apartments and residents and lets local residents fill in photos and dates the cloud lacks. A
 * push runs in a fixed order: building, apartments, an index of existing resident rows, one
 * planned row per target, then the batched send, because each step needs ids from the one before.
 * A failure that a retry may cure ends the whole push, while a permanent refusal is recorded
 * against the residents concerned and the rest go on. Single-record methods reuse the same row
 * builders, so both ways of writing agree on defaults, trimming and nulls.
 */
#include "core/directory/supabase_directory_repository.h"

#include "core/app_error.h"
#include "core/directory/apartment_order.h"
#include "core/saas/data/organization_media_storage.h"
#include "core/saas/saas_runtime.h"
#include "core/saas/tenant/organization_source.h"
#include "core/store/json_text.h"
#include "core/store/parked_records.h"
#include "platform/backend/backend_client.h"
#include "platform/clock.h"
#include "platform/environment.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>

#include <algorithm>

namespace {

const QString BuildingsTable = QStringLiteral("buildings");
const QString ApartmentsTable = QStringLiteral("apartments");
const QString ResidentsTable = QStringLiteral("residents");
const QString BuildingColumns = QStringLiteral("id, name, address, phone, email, logo_path");
const QString ApartmentColumns =
    QStringLiteral("id, apartment_number, unit_type, square_footage, occupancy_status");
// readSnapshot() asks for exactly these columns, and a column it reads by name must be listed
// here, or it is simply absent from the rows that come back.
const QString ResidentColumns = QStringLiteral(
    "id, client_record_id, apartment_id, name, phone, email, key_tag, language, ada_emergency, "
    "status, move_in_date, move_out_date, notes, photo_path");
// The status of a new apartment and of one whose residents include no occupied one.
const QString Vacant = QStringLiteral("Vacant");

QString columnText(const QJsonObject& row, const char* column)
{
    return jsonText(row.value(QLatin1String(column)));
}

// An empty text becomes JSON null, so that "no photo" is stored as a missing value and not as an
// empty path.
QJsonValue textOrNull(const QString& value)
{
    return value.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(value);
}

// The fallback key for matching a person whose identifier is unknown: " Ann Lee " in "12" gives
// "12|ann lee". Only the name is normalized. readSnapshot() passes the apartment number and the
// push passes the cloud's apartment id, so keys of the two kinds must not be mixed in one lookup.
QString nameKey(const QString& apartment, const QString& name)
{
    return apartment + QLatin1Char('|') + name.trimmed().toLower();
}

// Every row of the query (paged: the service caps one read).
QCoro::Task<QJsonArray> readAll(PostgrestQuery query)
{
    // Pages only line up when the order is the same for each request. That is why the queries
    // given to this function end their ordering with the row id: equal names or numbers alone
    // could let a row appear on two pages or on none.
    return query.executeAll(SupabaseDirectoryRepository::PageSize);
}

// Sends the rows in groups, so that no request grows past the service's body limit.
template <class Send> QCoro::Task<QJsonArray> inBatches(const QList<QJsonObject>& rows, Send send)
{
    QJsonArray result;
    for (qsizetype start = 0; start < rows.size(); start += SupabaseDirectoryRepository::WriteBatchSize) {
        QJsonArray batch;
        const qsizetype end =
            std::min<qsizetype>(rows.size(), start + SupabaseDirectoryRepository::WriteBatchSize);
        for (qsizetype i = start; i < end; ++i)
            batch.append(rows[i]);
        const QJsonArray written = co_await send(batch);
        for (const QJsonValue& row : written)
            result.append(row);
    }
    co_return result;
}

// What a batched write sent: the rows the server gave back, and the rows it refused for good,
// by position, each with its failure.
struct SentRows {
    // Holds rows only where the request asks for them back. The apartment write depends on them
    // for the ids; the resident writes do not read them.
    QJsonArray written;
    // Positions count from the start of the whole list, not of the batch, so a caller can index
    // its own parallel lists with them. The map is ordered, so refusals are walked in list order.
    QMap<qsizetype, std::exception_ptr> refused;
};

// Gives a single row the same array shape as a batch, so one send function serves both. The array
// is filled by append and not from an initializer list.
QJsonArray oneRow(const QJsonObject& row)
{
    QJsonArray rows;
    rows.append(row);
    return rows;
}

// inBatches(), but a batch refused for a reason no retry cures is sent again row by row, so
// that one refused row keeps no other out. Any failure a retry may cure passes.
template <class Send> QCoro::Task<SentRows> inBatchesSparing(const QList<QJsonObject>& rows, Send send)
{
    SentRows sent;
    // Each round covers the rows from start up to but not including end. With a batch size of B,
    // 2B + 1 rows go out as [0, B), [B, 2B) and a last batch of one. An empty list sends nothing.
    for (qsizetype start = 0; start < rows.size(); start += SupabaseDirectoryRepository::WriteBatchSize) {
        const qsizetype end =
            std::min<qsizetype>(rows.size(), start + SupabaseDirectoryRepository::WriteBatchSize);
        QJsonArray batch;
        for (qsizetype i = start; i < end; ++i)
            batch.append(rows[i]);
        // The failure is carried out of the handler because C++ does not allow co_await inside a
        // catch block, and the row-by-row second try below has to await.
        std::exception_ptr failure;
        try {
            const QJsonArray written = co_await send(batch);
            for (const QJsonValue& row : written)
                sent.written.append(row);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure)
            continue;
        // This abandons the remaining batches. Batches sent before this one stay written, so a
        // caller that tries again must be able to meet its own earlier rows.
        if (retryCanCure(failure))
            std::rethrow_exception(failure);
        // A batch of one has already shown which row is refused; sending it alone again would only
        // repeat the answer.
        if (end - start == 1) {
            sent.refused.insert(start, failure);
            continue;
        }
        // Second pass over the failed batch. If the row at position 7 is the one at fault, the
        // others are written here and only 7 ends up in refused, with the failure of its own
        // request and not the batch's.
        for (qsizetype i = start; i < end; ++i) {
            std::exception_ptr single;
            try {
                const QJsonArray written = co_await send(oneRow(rows[i]));
                for (const QJsonValue& row : written)
                    sent.written.append(row);
            } catch (...) {
                single = std::current_exception();
            }
            // A connection may drop halfway through the single sends. Such a failure says nothing
            // about the row, so it ends the write and is not recorded as a refusal.
            if (single && retryCanCure(single))
                std::rethrow_exception(single);
            if (single)
                sent.refused.insert(i, single);
        }
    }
    co_return sent;
}

// Whether the row already holds every one of the values (as text: a null column reads as "").
bool holdsValues(const QJsonObject& row, const QJsonObject& values)
{
    // Only the keys of `values` are compared. Other columns of the row, such as id or logo_path,
    // do not count as a difference, and an empty `values` is held by any row.
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        if (jsonText(row.value(it.key())) != jsonText(it.value()))
            return false;
    }
    return true;
}

// Rows are built outside the coroutines: g++ 12 miscompiles initializer lists in a coroutine.
QJsonObject buildingValues(const PropertySettings& settings)
{
    // A blank or whitespace-only building name is replaced by the placeholder, so the name column
    // is not sent empty. Values are trimmed here, before ensureBuilding() compares them, so stray
    // spaces in the settings do not cause a write.
    const QString name = settings.buildingName.trimmed().isEmpty()
                             ? SupabaseDirectoryRepository::PlaceholderBuilding
                             : settings.buildingName.trimmed();
    return QJsonObject{{QStringLiteral("name"), name},
                       {QStringLiteral("address"), settings.address.trimmed()},
                       {QStringLiteral("phone"), settings.phone.trimmed()},
                       {QStringLiteral("email"), settings.email.trimmed()}};
}

// The organization's own copy of the contact data. Address, phone and email go to the building as
// well through buildingValues(); the website and the company name go only here.
QJsonObject organizationValues(const PropertySettings& settings)
{
    const QString company = settings.companyName.trimmed();
    return QJsonObject{
        {QStringLiteral("name"), company.isEmpty() ? PropertySettings::DefaultCompanyName : company},
        {QStringLiteral("website"), settings.website.trimmed()},
        {QStringLiteral("address"), settings.address.trimmed()},
        {QStringLiteral("phone"), settings.phone.trimmed()},
        {QStringLiteral("email"), settings.email.trimmed()}};
}

// Carries nothing but the key and the time, so the upsert names no other settings column.
QJsonObject settingsTouch(const QString& organizationId, const QString& updatedAt)
{
    return QJsonObject{{QStringLiteral("organization_id"), organizationId},
                       {QStringLiteral("updated_at"), updatedAt}};
}

QJsonObject single(const QString& column, const QJsonValue& value)
{
    QJsonObject o;
    o.insert(column, value);
    return o;
}

// An unknown footage is sent as an explicit null. In an update this clears the stored number,
// which leaving the key out would not do.
QJsonValue footageValue(std::optional<qint64> footage)
{
    return footage ? QJsonValue(*footage) : QJsonValue(QJsonValue::Null);
}

// Serves both as the full set of values of a metadata update and as the base of a new row.
// Occupancy is left out on purpose of the update: changing the type or the footage must not touch
// it.
QJsonObject apartmentMetadata(const QString& unitType, std::optional<qint64> footage)
{
    return QJsonObject{{QStringLiteral("unit_type"), unitType},
                       {QStringLiteral("square_footage"), footageValue(footage)}};
}

// A complete row for one apartment, with no id. The occupancy starts as "Vacant"; apartmentRows()
// inserts the same key again, which replaces the value and does not add a second one.
QJsonObject newApartment(const QString& organizationId, const QString& buildingId, const QString& number,
                         const QString& unitType, std::optional<qint64> footage)
{
    QJsonObject row = apartmentMetadata(unitType, footage);
    row.insert(QStringLiteral("organization_id"), organizationId);
    row.insert(QStringLiteral("building_id"), buildingId);
    row.insert(QStringLiteral("apartment_number"), number);
    row.insert(QStringLiteral("occupancy_status"), Vacant);
    return row;
}

// Converts what the user typed into what a date column accepts: "2024-03-05" passes, "spring 2024"
// becomes null. keptDate() is the counterpart on reading and puts such a text back.
QJsonValue dateValue(const QString& columnText)
{
    const auto date = SupabaseDirectoryRepository::dateOrNull(columnText);
    return date ? QJsonValue(*date) : QJsonValue(QJsonValue::Null);
}

// The pushed row of a resident: every text trimmed but the notes, an empty status "Occupied",
// dates the cloud cannot hold as null.
QJsonObject residentRow(const Resident& r, const QString& organizationId, const QString& buildingId,
                        const QString& apartmentId, const QJsonValue& photoPath)
{
    // Every row has the same keys whatever the resident holds, with null in place of a missing
    // value, so rows can share one batched request. There is no "id" key: ResidentRows::place()
    // adds it for rows that exist already. The client id is sent untrimmed, because later matching
    // compares it exactly.
    return QJsonObject{
        {QStringLiteral("organization_id"), organizationId},
        {QStringLiteral("client_record_id"), r.id},
        {QStringLiteral("building_id"), buildingId},
        {QStringLiteral("apartment_id"), apartmentId},
        {QStringLiteral("name"), r.name.trimmed()},
        {QStringLiteral("phone"), r.phone.trimmed()},
        {QStringLiteral("email"), r.email.trimmed()},
        {QStringLiteral("key_tag"), r.keyTag.trimmed()},
        {QStringLiteral("language"), r.language.trimmed()},
        {QStringLiteral("ada_emergency"), r.adaEmergency.trimmed()},
        {QStringLiteral("status"), r.status.trimmed().isEmpty() ? Resident::Occupied : r.status.trimmed()},
        {QStringLiteral("move_in_date"), dateValue(r.moveInDate)},
        {QStringLiteral("move_out_date"), dateValue(r.moveOutDate)},
        {QStringLiteral("notes"), r.notes},
        {QStringLiteral("photo_path"), photoPath},
    };
}

// The apartment rows of a push: local type and footage first, else the cloud's; occupancy from
// the local residents of the number, else the cloud's, else "Vacant".
QList<QJsonObject>
apartmentRows(const QString& organizationId, const QString& buildingId, const QStringList& numbers,
              const QHash<QString, QJsonObject>& existingByNumber, const QMap<QString, QString>& localTypes,
              const QMap<QString, qint64>& localFootages, const QHash<QString, QList<Resident>>& byApartment)
{
    QList<QJsonObject> rows;
    rows.reserve(numbers.size());
    for (const QString& number : numbers) {
        // A number the cloud does not have gives an empty object, so each lookup below finds
        // nothing and falls through to its default: type "Other", no footage, "Vacant".
        const QJsonObject existing = existingByNumber.value(number);
        // Null and empty are different here. A missing type becomes "Other", while an empty text
        // stored in the cloud is sent back as it is.
        const QJsonValue existingType = existing.value(QStringLiteral("unit_type"));
        const QString type = localTypes.contains(number)                           ? localTypes.value(number)
                             : existingType.isNull() || existingType.isUndefined() ? QStringLiteral("Other")
                                                                                   : jsonText(existingType);
        // Text that is not a whole number converts to 0, and only a positive cloud value is used.
        // With 850 locally and 900 in the cloud, 850 is sent; with nothing locally, 900; with
        // nothing locally and 0 in the cloud, null.
        const qint64 existingFootage = columnText(existing, "square_footage").toLongLong();
        std::optional<qint64> footage;
        if (localFootages.contains(number))
            footage = localFootages.value(number);
        else if (existingFootage > 0)
            footage = existingFootage;
        const QString existingStatus = columnText(existing, "occupancy_status");
        QJsonObject row = newApartment(organizationId, buildingId, number, type, footage);
        row.insert(QStringLiteral("occupancy_status"),
                   byApartment.contains(number)
                       ? SupabaseDirectoryRepository::occupancyOf(byApartment.value(number))
                   : !existingStatus.isEmpty() ? existingStatus
                                               : Vacant);
        rows.append(row);
    }
    return rows;
}

// A local date text the cloud cannot hold is kept over the cloud's empty date, so that a push
// (which sends null for it) never erases what the user wrote.
QString keptDate(const QString& cloud, const QString* local)
{
    // With an empty cloud date, a local "spring 2024" is returned, since the cloud could not have
    // stored it. A local "2024-03-05" is not: the cloud can hold that one, so its empty value
    // counts. A cloud date that is present wins over any local text.
    if (!cloud.isEmpty() || !local || local->trimmed().isEmpty())
        return cloud;
    return SupabaseDirectoryRepository::dateOrNull(*local) ? cloud : *local;
}

} // namespace

// Only the client's address is kept, so the client must outlive this object and every copy of it.
// The organization id is fixed here and limits the queries of all methods.
SupabaseDirectoryRepository::SupabaseDirectoryRepository(BackendClient& client, QString organizationId)
    : m_client(&client), m_organizationId(std::move(organizationId))
{
}

// Gives no repository when there is no client or no active organization, so a caller must test the
// result before using it. The client is checked first, which spares the organization lookup when
// nothing could be sent anyway.
QCoro::Task<std::optional<SupabaseDirectoryRepository>> SupabaseDirectoryRepository::open()
{
    BackendClient* client = SaasRuntime::client();
    if (!client)
        co_return std::nullopt;
    const std::optional<QString> organization = co_await OrganizationSource::current().activeOrganizationId();
    if (!organization || organization->isEmpty())
        co_return std::nullopt;
    co_return SupabaseDirectoryRepository(*client, *organization);
}

// --- Helpers of the formats ------------------------------------------------------------------

QString SupabaseDirectoryRepository::imageExtension(const QByteArray& bytes, ImageSubject subject)
{
    // Bytes are compared as unsigned: where char is signed, 0x89 would read as a negative number
    // and the tests below would fail. Each test checks the size first, because at() must not be
    // called past the end.
    const auto at = [&](int i) { return static_cast<unsigned char>(bytes.at(i)); };
    if (bytes.size() >= 8 && at(0) == 0x89 && at(1) == 0x50)
        return QStringLiteral("png");
    // The result also becomes the end of the content type ("image/" + extension), which is why
    // this is "jpeg" and not "jpg".
    if (bytes.size() >= 3 && at(0) == 0xFF && at(1) == 0xD8)
        return QStringLiteral("jpeg");
    // WebP is a RIFF container: "RIFF" fills bytes 0 to 3, a length bytes 4 to 7 and "WEBP" bytes
    // 8 to 11, so twelve bytes are needed to tell it from other RIFF files.
    if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return QStringLiteral("webp");
    throw AppError::format(subject == ImageSubject::Logo
                               ? QStringLiteral("The property logo must be PNG, JPG, or WebP.")
                               : QStringLiteral("The resident photo must be PNG, JPG, or WebP."));
}

// Reduces an ISO date, with or without a time, to "yyyy-MM-dd". The dashes are optional
// ("20240305" is accepted), and a zone is recognized only after a time. Anything else, and any day
// or time that does not exist, gives no value.
std::optional<QString> SupabaseDirectoryRepository::dateOrNull(const QString& value)
{
    static const QRegularExpression form(QStringLiteral(
        R"(^(\d{4})-?(\d{2})-?(\d{2})(?:[T ](\d{2})(?::?(\d{2})(?::?(\d{2})(?:[.,](\d{1,9}))?)?)?)"
        R"(\s*(Z|z|[+-]\d{2}(?::?\d{2})?)?)?$)"));
    const QRegularExpressionMatch m = form.match(value.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    // The pattern checks digits only, so "2024-02-30" gets this far and is turned away by
    // isValid(). Parts of the time that are absent are captured as empty and convert to 0, so a
    // plain date is read as midnight.
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    // Without a zone the date is returned as written. With one, the day is that of the same moment
    // in UTC, which can be the day before or after.
    const QString zone = m.captured(8);
    if (zone.isEmpty())
        return date.toString(Qt::ISODate);
    int offsetSeconds = 0;
    if (zone.compare(QLatin1String("z"), Qt::CaseInsensitive) != 0) {
        // "+05:30" gives the digits "0530" and an offset of (5 * 60 + 30) * 60 = 19800 seconds.
        // For "+05" the minutes are empty and count as 0.
        const QString digits = zone.mid(1).remove(QLatin1Char(':'));
        offsetSeconds = (digits.left(2).toInt() * 60 + digits.mid(2).toInt()) * 60;
        if (zone.startsWith(QLatin1Char('-')))
            offsetSeconds = -offsetSeconds;
    }
    // "2024-03-05T23:30:00-05:00" has an offset of -18000 seconds, is 04:30 of the next day in
    // UTC, and gives "2024-03-06". The fraction of a second is not used, as it cannot move the
    // date.
    const QDateTime instant(date, time, QTimeZone(offsetSeconds));
    return instant.toUTC().date().toString(Qt::ISODate);
}

// The path depends only on the organization, the resident and the image format. A new photo of the
// same format therefore has the same path as the old one, while a change from png to jpeg gives a
// second path and leaves the old object to be removed.
QString SupabaseDirectoryRepository::residentPhotoPath(const QString& organizationId,
                                                       const QString& residentId, const QString& extension)
{
    return organizationId + QStringLiteral("/residents/") +
           OrganizationMediaStorage::safeSegment(residentId) + QLatin1Char('.') + extension;
}

// saveCompanySettings() builds the same "/buildings/<id>/" prefix to recognize a logo of this
// building; the two must change together.
QString SupabaseDirectoryRepository::logoPath(const QString& organizationId, const QString& buildingId,
                                              const QString& extension)
{
    return organizationId + QStringLiteral("/buildings/") + buildingId + QStringLiteral("/logo.") + extension;
}

// One occupied resident is enough, whatever the others are. The comparison is exact, and an empty
// list or one with only other statuses gives "Vacant".
QString SupabaseDirectoryRepository::occupancyOf(const QList<Resident>& residentsOfApartment)
{
    for (const Resident& r : residentsOfApartment) {
        if (r.status == Resident::Occupied)
            return Resident::Occupied;
    }
    return Vacant;
}

// --- Building --------------------------------------------------------------------------------

QCoro::Task<std::optional<QJsonObject>>
SupabaseDirectoryRepository::ensureBuilding(PropertySettings settings) const
{
    // The settings are taken by value, so that they live in the coroutine's own frame while it is
    // suspended. Finds the earliest-created building, brings its fields up to date, or creates
    // one. buildingId() and readSnapshot() choose by the same order, so all three must keep the
    // same rule to mean the same building.
    QJsonObject values = buildingValues(settings);
    const QJsonArray found = co_await m_client->from(BuildingsTable)
                                 .select(BuildingColumns)
                                 .eq(QStringLiteral("organization_id"), m_organizationId)
                                 .order(QStringLiteral("created_at"))
                                 .limit(1)
                                 .execute();
    if (!found.isEmpty()) {
        QJsonObject row = found.first().toObject();
        // Written only when it differs: every write reaches the organization's live watches.
        if (!holdsValues(row, values)) {
            co_await m_client->from(BuildingsTable)
                .eq(QStringLiteral("organization_id"), m_organizationId)
                .eq(QStringLiteral("id"), row.value(QStringLiteral("id")))
                .update(values);
            // The update's answer is not read, so the new values are copied into the row already
            // at hand. Its id and logo_path are still the stored ones; saveCompanySettings()
            // relies on that to learn the old logo.
            for (auto it = values.constBegin(); it != values.constEnd(); ++it)
                row.insert(it.key(), it.value());
        }
        co_return row;
    }
    // Added only now, for the insert. The organization id is not among the selected columns, so
    // having it in `values` earlier would make holdsValues() report a difference each time and
    // cause a needless write.
    values.insert(QStringLiteral("organization_id"), m_organizationId);
    const QJsonArray inserted =
        co_await m_client->from(BuildingsTable).select(BuildingColumns).insert(values, true);
    // An insert that gives no row back leaves the caller without an id. The callers differ in what
    // they make of it: pushResidents() and saveCompanySettings() throw, updateApartmentMetadata()
    // does nothing.
    if (inserted.isEmpty() || !inserted.first().isObject())
        co_return std::nullopt;
    co_return inserted.first().toObject();
}

// Looks the building up without creating or changing it, unlike ensureBuilding(). An organization
// with no building gives an empty text.
QCoro::Task<QString> SupabaseDirectoryRepository::buildingId() const
{
    const QJsonArray found = co_await m_client->from(BuildingsTable)
                                 .select(QStringLiteral("id"))
                                 .eq(QStringLiteral("organization_id"), m_organizationId)
                                 .order(QStringLiteral("created_at"))
                                 .limit(1)
                                 .execute();
    co_return found.isEmpty() ? QString() : columnText(found.first().toObject(), "id");
}

// --- Read ------------------------------------------------------------------------------------

QCoro::Task<CloudDirectorySnapshot> SupabaseDirectoryRepository::readSnapshot(QList<Resident> local,
                                                                              bool preserveLocalPhotos) const
{
    // The organization id is set before the first query, so a snapshot without a building still
    // says whose it is; everything else in it is then empty.
    CloudDirectorySnapshot snapshot;
    snapshot.organizationId = m_organizationId;
    const QJsonArray buildings = co_await m_client->from(BuildingsTable)
                                     .select(BuildingColumns)
                                     .eq(QStringLiteral("organization_id"), m_organizationId)
                                     .order(QStringLiteral("created_at"))
                                     .limit(1)
                                     .execute();
    if (buildings.isEmpty())
        co_return snapshot;
    const QJsonObject building = buildings.first().toObject();
    const QString buildingId = columnText(building, "id");
    snapshot.buildingName = columnText(building, "name");

    const QJsonArray apartmentRows =
        co_await readAll(m_client->from(ApartmentsTable)
                             .select(ApartmentColumns)
                             .eq(QStringLiteral("organization_id"), m_organizationId)
                             .eq(QStringLiteral("building_id"), buildingId)
                             .order(QStringLiteral("apartment_number"))
                             .order(QStringLiteral("id")));
    const QJsonArray residentRows =
        co_await readAll(m_client->from(ResidentsTable)
                             .select(ResidentColumns)
                             .eq(QStringLiteral("organization_id"), m_organizationId)
                             .eq(QStringLiteral("building_id"), buildingId)
                             .order(QStringLiteral("name"))
                             .order(QStringLiteral("id")));

    // Resident rows refer to apartments by cloud id, while the local directory uses numbers. This
    // map translates, and must be complete before the residents are read below.
    QHash<QString, QString> numberOfApartment;
    QSet<QString> numbers;
    for (const QJsonValue& value : apartmentRows) {
        const QJsonObject row = value.toObject();
        const QString number = columnText(row, "apartment_number");
        // An apartment without a number cannot be shown or matched. As it gets no entry in the
        // map, residents attached to it are dropped further down too.
        if (number.isEmpty())
            continue;
        const QString id = columnText(row, "id");
        if (!id.isEmpty())
            numberOfApartment.insert(id, number);
        numbers.insert(number);
        // The same rule as in apartmentRows(): only a missing type reads as "Other", so reading
        // and then pushing an apartment does not change its type.
        const QJsonValue type = row.value(QStringLiteral("unit_type"));
        snapshot.apartmentTypes.insert(number, type.isNull() || type.isUndefined() ? QStringLiteral("Other")
                                                                                   : jsonText(type));
        const qint64 footage = columnText(row, "square_footage").toLongLong();
        if (footage > 0)
            snapshot.squareFootages.insert(number, footage);
    }
    // The set removes duplicate numbers but has no defined order, so the list has to be sorted
    // afterwards.
    snapshot.apartments = QStringList(numbers.begin(), numbers.end());
    std::sort(snapshot.apartments.begin(), snapshot.apartments.end(), apartmentLess);

    // Local residents lend what the cloud does not hold: photo data not yet uploaded, and date
    // texts the cloud cannot store.
    QHash<QString, const Resident*> localById;
    QHash<QString, const Resident*> localByKey;
    // The maps hold pointers into `local`, which must stay unchanged until the loop over the cloud
    // rows is done. Reading it through as_const keeps the list from detaching and moving its
    // elements. Of several residents with the same id or key, the first is used.
    for (const Resident& r : std::as_const(local)) {
        if (!r.id.isEmpty() && !localById.contains(r.id))
            localById.insert(r.id, &r);
        const QString key = nameKey(r.apartmentNumber, r.name);
        if (!localByKey.contains(key))
            localByKey.insert(key, &r);
    }

    snapshot.residents.reserve(residentRows.size());
    for (const QJsonValue& value : residentRows) {
        const QJsonObject row = value.toObject();
        const auto apartment = numberOfApartment.constFind(columnText(row, "apartment_id"));
        if (apartment == numberOfApartment.constEnd())
            continue; // not an apartment of this building
        const QString clientId = columnText(row, "client_record_id");
        // The identifier decides first. Only when it finds nobody, which includes a row with no
        // client id, are the apartment number and name tried, so the same person entered under
        // another identifier is still recognized.
        const Resident* match = localById.value(clientId, nullptr);
        if (!match)
            match = localByKey.value(nameKey(*apartment, columnText(row, "name")), nullptr);
        Resident r;
        // A row with no client id is known locally by its cloud id, so that each resident can be
        // told apart.
        r.id = clientId.isEmpty() ? columnText(row, "id") : clientId;
        r.apartmentNumber = *apartment;
        r.name = columnText(row, "name");
        r.phone = columnText(row, "phone");
        r.email = columnText(row, "email");
        r.keyTag = columnText(row, "key_tag");
        r.language = columnText(row, "language");
        r.adaEmergency = columnText(row, "ada_emergency");
        // Separates a status that is missing, which counts as "Occupied", from one that is present
        // but empty, which is kept.
        bool hasStatus = false;
        r.status = jsonText(row.value(QStringLiteral("status")), &hasStatus);
        if (!hasStatus)
            r.status = Resident::Occupied;
        r.moveInDate = keptDate(columnText(row, "move_in_date"), match ? &match->moveInDate : nullptr);
        r.moveOutDate = keptDate(columnText(row, "move_out_date"), match ? &match->moveOutDate : nullptr);
        r.notes = columnText(row, "notes");
        // Switches off only the borrowing of photos. Dates are taken from the match above in
        // either case.
        const Resident* photoSource = preserveLocalPhotos ? match : nullptr;
        r.photoPath = columnText(row, "photo_path");
        // The cloud's path has priority; the local one fills in only where the cloud has none.
        if (r.photoPath.isEmpty() && photoSource)
            r.photoPath = photoSource->photoPath;
        // Image data without a local path is a photo still waiting for its upload, so it must
        // survive the refresh. Once the local resident has a path, its data is not carried over.
        if (photoSource && photoSource->photoPath.isEmpty())
            r.photoBase64 = photoSource->photoBase64;
        snapshot.residents.append(std::move(r));
    }
    co_return snapshot;
}

// --- Push ------------------------------------------------------------------------------------

namespace {

using Refusal = SupabaseDirectoryRepository::Refusal;

// The residents a push leaves out, each once, with the first reason the cloud gave.
struct PushRefusals {
    // Kept beside the list for quick lookup; pushResidents() also uses it to sort the carried
    // residents into written and refused.
    QSet<QString> ids;
    QList<Refusal> list;

    void add(const Resident& r, const std::exception_ptr& failure)
    {
        // A resident can be reported more than once, for instance when it appears twice in the
        // pushed list. The first reason stands.
        if (ids.contains(r.id))
            return;
        ids.insert(r.id);
        list.append(Refusal{r, refusalReason(failure)});
    }
};

// The residents that give each apartment its occupancy: the local directory's, else the pushed.
QHash<QString, QList<Resident>> residentsByApartment(const QList<Resident>& local,
                                                     const QList<Resident>& pushed)
{
    QHash<QString, QList<Resident>> byApartment;
    for (const Resident& r : local)
        byApartment[r.apartmentNumber].append(r);
    for (const Resident& r : pushed) {
        if (!byApartment.contains(r.apartmentNumber))
            byApartment[r.apartmentNumber].append(r);
    }
    return byApartment;
}

// What the apartments' upsert gave: the id of each number written, the failure of each refused.
struct WrittenApartments {
    // A number that was not sent, or for which no row came back, is in neither map.
    QHash<QString, QString> idOf;
    QHash<QString, std::exception_ptr> refused;
};

// Upserts the building's apartments: the local numbers over what the cloud holds of them.
QCoro::Task<WrittenApartments> writeApartments(BackendClient* client, QString org, QString buildingId,
                                               SupabaseDirectoryRepository::LocalApartments local,
                                               QHash<QString, QList<Resident>> byApartment)
{
    // The upsert below sends every apartment column, so it would overwrite the cloud's type,
    // footage and status with defaults wherever nothing is known locally. Reading the rows first
    // lets apartmentRows() send those values back.
    const QJsonArray existing = co_await readAll(
        client->from(ApartmentsTable)
            .select(QStringLiteral("id, apartment_number, unit_type, square_footage, occupancy_status"))
            .eq(QStringLiteral("organization_id"), org)
            .eq(QStringLiteral("building_id"), buildingId)
            .order(QStringLiteral("apartment_number"))
            .order(QStringLiteral("id")));
    QHash<QString, QJsonObject> existingByNumber;
    for (const QJsonValue& v : existing) {
        const QJsonObject row = v.toObject();
        const QString number = columnText(row, "apartment_number");
        if (!number.isEmpty())
            existingByNumber.insert(number, row);
    }
    const QList<QJsonObject> apartments = apartmentRows(org, buildingId, local.numbers, existingByNumber,
                                                        local.unitTypes, local.squareFootages, byApartment);
    // Conflicts are resolved on building and number: a known apartment keeps its id and gets the
    // new values, an unknown one is created. The rows must come back, since the residents' rows
    // need these ids.
    const SentRows upserted = co_await inBatchesSparing(apartments, [&](QJsonArray batch) {
        return client->from(ApartmentsTable)
            .select(QStringLiteral("id, apartment_number"))
            .upsert(batch, QStringLiteral("building_id,apartment_number"), true);
    });
    WrittenApartments written;
    for (const QJsonValue& v : upserted.written)
        written.idOf.insert(columnText(v.toObject(), "apartment_number"), columnText(v.toObject(), "id"));
    // The refusal's position is an index into `apartments`, which must therefore keep its order
    // between the send and this loop.
    for (auto it = upserted.refused.constBegin(); it != upserted.refused.constEnd(); ++it)
        written.refused.insert(columnText(apartments[it.key()], "apartment_number"), it.value());
    co_return written;
}

// The building's resident rows as a push matches them: by client id, by apartment and name,
// and the photo path of each cloud id.
struct CloudResidentIndex {
    // During a push the two id maps also receive the targets planned so far, including "#0" and
    // the like for rows not inserted yet. The photo map holds only real cloud ids.
    QHash<QString, QString> idByClient;
    QHash<QString, QString> photoById;
    QHash<QString, QString> idByKey;
};

QCoro::Task<CloudResidentIndex> readResidentIndex(BackendClient* client, QString org, QString buildingId)
{
    const QJsonArray rows =
        co_await readAll(client->from(ResidentsTable)
                             .select(QStringLiteral("id, client_record_id, apartment_id, name, photo_path"))
                             .eq(QStringLiteral("organization_id"), org)
                             .eq(QStringLiteral("building_id"), buildingId)
                             .order(QStringLiteral("name"))
                             .order(QStringLiteral("id")));
    CloudResidentIndex index;
    for (const QJsonValue& v : rows) {
        const QJsonObject row = v.toObject();
        const QString id = columnText(row, "id");
        const QString clientId = columnText(row, "client_record_id");
        // Rows with no client id are left out of this map and can be found only through apartment
        // and name.
        if (!id.isEmpty() && !clientId.isEmpty())
            index.idByClient.insert(clientId, id);
        const QString photo = columnText(row, "photo_path");
        if (!id.isEmpty() && !photo.isEmpty())
            index.photoById.insert(id, photo);
        const QString apartmentId = columnText(row, "apartment_id");
        // The key is built on the apartment's cloud id, not its number, and pushResidents() has to
        // form its key the same way. If two rows share a key, the later one read is kept.
        if (!apartmentId.isEmpty() && !columnText(row, "name").isEmpty())
            index.idByKey.insert(nameKey(apartmentId, columnText(row, "name")), id);
    }
    co_return index;
}

// The resident rows to send: one per target, an existing row (updated through an upsert on its
// id) or a new one ("#<n>" until inserted). A later resident that finds the same target replaces
// the earlier one's values, as one request per resident in list order would; each row remembers
// the residents it carries.
struct ResidentRows {
    // Three containers that belong together: updates[i] is the row, updateCarries[i] the residents
    // it stands for, and updateAt gives i for a target. The three insert members work alike. Rows
    // are added or replaced through placeAt() to keep the positions equal.
    QList<QJsonObject> updates;
    QList<QList<Resident>> updateCarries;
    QHash<QString, qsizetype> updateAt;
    QList<QJsonObject> inserts;
    QList<QList<Resident>> insertCarries;
    QHash<QString, qsizetype> insertAt;
    // Every resident that was given a row, in push order, including those whose values a later one
    // replaced. Without the refused ones this becomes the list of written residents.
    QList<Resident> carried;

    // Places r's row at `target` (empty: a new one); returns the target the row now has.
    QString place(const Resident& r, QJsonObject row, QString target, bool isNew)
    {
        // Existing rows carry their id for the upsert to match on; new rows are sent without one.
        // An empty target gets the next number, so the first new row is "#0". A later resident
        // that finds "#0" in the index replaces that row's values, and insertCarries[0] then holds
        // both. Numbers are not reused, because each fresh one also adds a row.
        if (!isNew) {
            row.insert(QStringLiteral("id"), target);
            placeAt(target, row, r, updates, updateCarries, updateAt);
        } else {
            if (target.isEmpty())
                target = QLatin1Char('#') + QString::number(inserts.size());
            placeAt(target, row, r, inserts, insertCarries, insertAt);
        }
        carried.append(r);
        return target;
    }

private:
    static void placeAt(const QString& target, const QJsonObject& row, const Resident& r,
                        QList<QJsonObject>& rows, QList<QList<Resident>>& carries,
                        QHash<QString, qsizetype>& at)
    {
        // Replaces the row in place instead of adding a second one. Two rows with the same id in
        // one upsert would make PostgreSQL reject the statement, and two inserts would create the
        // person twice.
        if (const auto found = at.constFind(target); found != at.constEnd()) {
            rows[*found] = row;
            carries[*found].append(r);
            return;
        }
        at.insert(target, rows.size());
        rows.append(row);
        carries.append(QList<Resident>{r});
    }
};

// The photo path r's row carries: its new photo uploaded (the old one removed when it was the
// organization's own), else the cloud's old path. None when the upload was refused for good:
// r is then refused alone; a failure a retry may cure passes.
QCoro::Task<std::optional<QJsonValue>> residentPhotoValue(const SupabaseDirectoryRepository* repository,
                                                          BackendClient* client, QString org, Resident r,
                                                          QString oldPhoto, PushRefusals* refusals)
{
    // With no new image the old path is sent again: the row names photo_path either way, and null
    // there would drop the photo.
    if (r.photoBase64.isEmpty())
        co_return textOrNull(oldPhoto);
    QString path;
    std::exception_ptr photoFailure;
    try {
        path = co_await repository->uploadResidentPhoto(r.id, r.photoBase64);
    } catch (...) {
        photoFailure = std::current_exception();
    }
    // Handled outside the catch block, as a co_await may be needed later and a handler cannot hold
    // one. An empty result tells pushResidents() that the refusal is already recorded.
    if (photoFailure) {
        if (retryCanCure(photoFailure))
            std::rethrow_exception(photoFailure);
        refusals->add(r, photoFailure);
        co_return std::nullopt;
    }
    // The old object goes only after the new one is uploaded. When both paths are equal, the
    // upload went to that very path and removing it would delete the new photo. A path outside the
    // organization is left alone.
    if (!oldPhoto.isEmpty() && oldPhoto != path &&
        OrganizationMediaStorage::belongsToOrganization(oldPhoto, org))
        co_await client->storage()
            .from(SupabaseDirectoryRepository::AssetsBucket)
            .remove(QStringList(oldPhoto));
    co_return QJsonValue(path);
}

// Sends the planned rows; the residents a refused row carried are refused with it.
QCoro::Task<void> sendResidentRows(BackendClient* client, ResidentRows rows, PushRefusals* refusals)
{
    // Rows that exist are matched on their id. The planned rows are held by value, so they stay
    // alive in this coroutine's frame while the requests run.
    const SentRows updated = co_await inBatchesSparing(rows.updates, [&](QJsonArray batch) {
        return client->from(ResidentsTable).upsert(batch, QStringLiteral("id"));
    });
    // Positions in `refused` are those of rows.updates, and updateCarries runs parallel to it. If
    // two residents were merged into one row, both get that row's failure.
    for (auto it = updated.refused.constBegin(); it != updated.refused.constEnd(); ++it) {
        for (const Resident& r : rows.updateCarries[it.key()])
            refusals->add(r, it.value());
    }
    const SentRows inserted = co_await inBatchesSparing(
        rows.inserts, [&](QJsonArray batch) { return client->from(ResidentsTable).insert(batch); });
    for (auto it = inserted.refused.constBegin(); it != inserted.refused.constEnd(); ++it) {
        for (const Resident& r : rows.insertCarries[it.key()])
            refusals->add(r, it.value());
    }
}

} // namespace

// Pushes the given residents and reports which were written and which the cloud refused for good.
// Nothing of the residents is sent until all are planned, but photos are uploaded during the
// planning, because a row has to name its photo's path.
QCoro::Task<SupabaseDirectoryRepository::PushResult>
SupabaseDirectoryRepository::pushResidents(PropertySettings settings, QList<Resident> residents,
                                           LocalApartments local) const
{
    const std::optional<QJsonObject> building = co_await ensureBuilding(settings);
    if (!building)
        throw AppError::state(NoBuilding);
    const QString buildingId = columnText(*building, "id");
    const QString org = m_organizationId;
    // Must come before the residents: their rows hold the apartment's cloud id, which for a new
    // apartment exists only after this write.
    const WrittenApartments apartments = co_await writeApartments(
        m_client, org, buildingId, local, residentsByApartment(local.residents, residents));
    // Not const, because the loop below adds each planned target to it, so that residents later in
    // the list find rows planned earlier.
    CloudResidentIndex cloud = co_await readResidentIndex(m_client, org, buildingId);
    PushRefusals refusals;
    ResidentRows rows;
    for (const Resident& r : std::as_const(residents)) {
        // A resident whose apartment the cloud refused is refused with it.
        if (const auto refused = apartments.refused.constFind(r.apartmentNumber);
            refused != apartments.refused.constEnd()) {
            refusals.add(r, *refused);
            continue;
        }
        const auto apartmentId = apartments.idOf.constFind(r.apartmentNumber);
        // An apartment with neither an id nor a refusal gives the resident nothing to attach to.
        // It is passed over and appears in neither list of the result.
        if (apartmentId == apartments.idOf.constEnd())
            continue;
        const QString key = nameKey(*apartmentId, r.name);
        // The client id is tried before the apartment and name, so a resident who was renamed or
        // has moved still updates the same row and does not create another.
        QString target = cloud.idByClient.value(r.id);
        if (target.isEmpty())
            target = cloud.idByKey.value(key);
        // A target starting with "#" was planned earlier in this same loop and is not in the cloud
        // yet, so it is still an insert and has no stored photo. If two residents named "Ann Lee"
        // in one apartment match no cloud row, the first gets "#0", and the second finds it by the
        // key and lands on the same insert.
        const bool isNew = target.isEmpty() || target.startsWith(QLatin1Char('#'));
        const QString oldPhoto = isNew ? QString() : cloud.photoById.value(target);
        const std::optional<QJsonValue> photoPath =
            co_await residentPhotoValue(this, m_client, org, r, oldPhoto, &refusals);
        if (!photoPath)
            continue;
        target = rows.place(r, residentRow(r, org, buildingId, *apartmentId, *photoPath), target, isNew);
        // Done only after place(), which is what turns an empty target into a real one. A resident
        // left out above does not reach this point and so leaves no target behind.
        cloud.idByClient.insert(r.id, target);
        cloud.idByKey.insert(key, target);
    }
    // Copied before `rows` is moved into the send, after which its lists can no longer be relied
    // on.
    const QList<Resident> carried = rows.carried;
    co_await sendResidentRows(m_client, std::move(rows), &refusals);
    PushResult result;
    // Being carried means only that a row was sent for the resident; the refusals from the send
    // decide whether it counts as written.
    for (const Resident& r : carried) {
        if (!refusals.ids.contains(r.id))
            result.written.append(r);
    }
    result.refused = refusals.list;
    co_return result;
}

// --- Single records --------------------------------------------------------------------------

QCoro::Task<void> SupabaseDirectoryRepository::insertApartment(QString buildingId, QString apartmentNumber,
                                                               QString unitType,
                                                               std::optional<qint64> squareFootage) const
{
    // A plain insert, not the upsert of a push: it does not overwrite an apartment the building
    // already has. The row starts as "Vacant" and the caller supplies the building's id.
    const QJsonObject row =
        newApartment(m_organizationId, buildingId, apartmentNumber, unitType, squareFootage);
    co_await m_client->from(ApartmentsTable).select(QStringLiteral("id")).insert(row, true);
}

QCoro::Task<void>
SupabaseDirectoryRepository::updateApartmentMetadata(PropertySettings settings, QString apartmentNumber,
                                                     QString unitType,
                                                     std::optional<qint64> squareFootage) const
{
    // Finding the building through ensureBuilding() also writes the building's name and contact
    // data when the settings differ from the cloud's.
    const auto building = co_await ensureBuilding(settings);
    if (!building)
        co_return;
    // An update, so a number the building does not have changes nothing and creates no row. A
    // missing footage is written as null and clears the stored one; occupancy stays as it is.
    co_await m_client->from(ApartmentsTable)
        .eq(QStringLiteral("organization_id"), m_organizationId)
        .eq(QStringLiteral("building_id"), columnText(*building, "id"))
        .eq(QStringLiteral("apartment_number"), apartmentNumber)
        .update(apartmentMetadata(unitType, squareFootage));
}

// Saves the company data in steps, each its own request: organization, settings time, building,
// logo. The logo comes last because its path contains the building's id. A failure on the way
// leaves the earlier steps written.
QCoro::Task<void> SupabaseDirectoryRepository::saveCompanySettings(PropertySettings settings) const
{
    const QString org = m_organizationId;
    co_await m_client->from(QStringLiteral("organizations"))
        .eq(QStringLiteral("id"), org)
        .update(organizationValues(settings));
    const QString now = Environment::current().clock().nowUtc().toString(Qt::ISODateWithMs);
    co_await m_client->from(QStringLiteral("organization_settings"))
        .upsert(settingsTouch(org, now), QStringLiteral("organization_id"));
    const auto building = co_await ensureBuilding(settings);
    if (!building)
        throw AppError::state(QStringLiteral("Unable to find the organization building."));
    const QString buildingId = columnText(*building, "id");
    // Read before anything about the logo changes; it is needed at the end to remove the file that
    // has been replaced.
    const QString oldLogo = columnText(*building, "logo_path");

    // Stays null when the settings have neither new image data nor a path of this building. The
    // logo is then cleared in both tables and its file removed below.
    QJsonValue newLogo = QJsonValue::Null;
    const StorageBucket bucket = m_client->storage().from(AssetsBucket);
    if (!settings.logoBase64.isEmpty()) {
        const QByteArray bytes = QByteArray::fromBase64(settings.logoBase64.toLatin1());
        // The format is taken from the bytes, not from a file name. An unsupported image throws
        // here, before an upload or a change to either logo_path.
        const QString extension = imageExtension(bytes, ImageSubject::Logo);
        const QString path = logoPath(org, buildingId, extension);
        co_await bucket.upload(path, bytes, QStringLiteral("image/") + extension, QStringLiteral("3600"),
                               true);
        // Keeps the current logo only when its path lies in this building's folder. The closing
        // slash matters: without it, building "b1" would also accept a path of "b12".
        newLogo = path;
    } else if (settings.logoPath.startsWith(org + QStringLiteral("/buildings/") + buildingId +
                                            QLatin1Char('/'))) {
        newLogo = settings.logoPath;
    }
    co_await m_client->from(BuildingsTable)
        .eq(QStringLiteral("organization_id"), org)
        .eq(QStringLiteral("id"), buildingId)
        .update(single(QStringLiteral("logo_path"), newLogo));
    // The organization holds its own copy of the logo path, so both rows must get the same value.
    co_await m_client->from(QStringLiteral("organizations"))
        .eq(QStringLiteral("id"), org)
        .update(single(QStringLiteral("logo_path"), newLogo));
    // Last of all, when neither row names the old file any more. An unchanged path is kept, as the
    // file there is the current logo. For a cleared logo newLogo.toString() is empty, so it
    // differs and the old file is removed.
    if (!oldLogo.isEmpty() && oldLogo != newLogo.toString() &&
        OrganizationMediaStorage::belongsToOrganization(oldLogo, org))
        co_await bucket.remove(QStringList(oldLogo));
}

// A path outside this organization gives no value and causes no request. The image comes back as
// base64 text, the form in which uploadResidentPhoto() takes it.
QCoro::Task<std::optional<QString>>
SupabaseDirectoryRepository::downloadResidentPhoto(QString objectPath) const
{
    if (!OrganizationMediaStorage::belongsToOrganization(objectPath, m_organizationId))
        co_return std::nullopt;
    const QByteArray bytes = co_await m_client->storage().from(AssetsBucket).download(objectPath);
    co_return QString::fromLatin1(bytes.toBase64());
}

// Stores the image under the path residentPhotoPath() gives and returns that path; it does not
// write the resident's row, which is left to the caller. Data that is not one of the three image
// formats throws before the upload, and during a push residentPhotoValue() catches that.
QCoro::Task<QString> SupabaseDirectoryRepository::uploadResidentPhoto(QString residentId,
                                                                      QString photoBase64) const
{
    const QByteArray bytes = QByteArray::fromBase64(photoBase64.toLatin1());
    const QString extension = imageExtension(bytes, ImageSubject::ResidentPhoto);
    const QString path = residentPhotoPath(m_organizationId, residentId, extension);
    co_await m_client->storage()
        .from(AssetsBucket)
        .upload(path, bytes, QStringLiteral("image/") + extension, QStringLiteral("3600"), true);
    co_return path;
}
