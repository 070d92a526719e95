/*
 * Turns one apartment's number, residents and saved inspections into the texts and rows of the
 * profile page. The number and the residents come in through setters that emit apartmentChanged,
 * and the getters built on them compute their result afresh on each call. Inspections take another
 * path: componentComplete starts a read, and runReadInspections stores the list and emits
 * inspectionsChanged only if that read still holds when it ends. The number must be set before a
 * read begins, because the read works on the copy it takes at its start.
 */
#include "apartment_profile_state.h"

#include "apartment_presentation.h"

#include "core/directory/apartment_order.h"
#include "core/inspections/inspection_database_service.h"
#include "core/localization/app_strings.h"

#include <QJsonObject>
#include <QLocale>
#include <QVariantMap>

namespace {

// The apartment's inspections as the store keeps them, newest first.
QCoro::Task<QList<ApartmentInspectionSummary>> storedInspectionsOf(QString number)
{
    const QList<InspectionRecord> records =
        co_await InspectionDatabaseService::shared().inspectionsForApartment(number);
    QList<ApartmentInspectionSummary> found;
    for (const InspectionRecord& record : records) {
        // QDateTime counts in milliseconds, so finer parts of the stored time are cut off. UTC
        // only labels the instant; latestLine converts it to local time.
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(record.inspectedAt.time_since_epoch());
        found.append(
            ApartmentInspectionSummary{QDateTime::fromMSecsSinceEpoch(ms.count(), Qt::UTC), record.defects});
    }
    co_return found;
}

} // namespace

ApartmentProfileState::ApartmentProfileState(QObject* parent) : PageState(parent) {}

void ApartmentProfileState::setApartmentNumber(const QString& number)
{
    if (m_number == number)
        return;
    m_number = number;
    emit apartmentChanged();
}

// Emits on every call, even for an equal list, as there is no comparison like the one in
// setApartmentNumber.
void ApartmentProfileState::setResidents(const QList<Resident>& residents)
{
    m_residents = residents;
    emit apartmentChanged();
}

QVariantList ApartmentProfileState::residentMaps() const
{
    QVariantList maps;
    for (const Resident& resident : m_residents)
        maps.append(resident.toJson().toVariantMap());
    return maps;
}

void ApartmentProfileState::setResidentMaps(const QVariantList& maps)
{
    QList<Resident> residents;
    // An entry that is not a map is read as an empty one and still adds a resident, so positions
    // match the given list.
    for (const QVariant& map : maps)
        residents.append(Resident::fromJson(QJsonObject::fromVariantMap(map.toMap())));
    setResidents(residents);
}

QString ApartmentProfileState::title() const
{
    return stringsOf().apartmentNumbered().arg(m_number);
}

QString ApartmentProfileState::floorHint() const
{
    const QString floor = apartmentFloor(m_number);
    // The label's first six characters are "Floor ", so "Floor 12" becomes "12".
    return floor == OtherFloor ? QStringLiteral("—") : floor.mid(6);
}

QString ApartmentProfileState::residentsPhrase() const
{
    const AppStrings strings = stringsOf();
    if (m_residents.isEmpty())
        return strings.apartmentNoResidentPhrase();
    return ApartmentPresentation::residentCount(int(m_residents.size()), strings);
}

QString ApartmentProfileState::headerLine() const
{
    // Both texts go in with one arg call, so a percent sign in the first is not taken for a
    // placeholder of the second.
    return stringsOf().apartmentFloorLine().arg(floorHint(), residentsPhrase());
}

// Joins only the filled parts, so a missing one leaves no stray bullet: phone and e-mail alone
// give "phone • email", and a resident with nothing filled in gives an empty text.
QString ApartmentProfileState::residentSubtitle(const Resident& r)
{
    const AppStrings strings = stringsOf();
    QStringList parts;
    if (!r.phone.isEmpty())
        parts.append(r.phone);
    if (!r.email.isEmpty())
        parts.append(r.email);
    if (!r.language.isEmpty())
        parts.append(strings.residentLanguagePart().arg(r.language));
    if (!r.keyTag.isEmpty())
        parts.append(strings.residentKeyTagPart().arg(r.keyTag));
    if (!r.adaEmergency.isEmpty())
        parts.append(strings.residentAdaPart().arg(r.adaEmergency));
    return parts.join(QStringLiteral(" • "));
}

QVariantList ApartmentProfileState::residentRows() const
{
    QVariantList rows;
    for (qsizetype i = 0; i < m_residents.size(); ++i) {
        // The position in m_residents, which residentAt takes back; it holds only until the list
        // is replaced.
        rows.append(QVariantMap{{QStringLiteral("index"), int(i)},
                                {QStringLiteral("name"), m_residents[i].name},
                                {QStringLiteral("subtitle"), residentSubtitle(m_residents[i])}});
    }
    return rows;
}

QString ApartmentProfileState::firstResidentName() const
{
    return m_residents.isEmpty() ? QString() : m_residents.first().name;
}

QVariantMap ApartmentProfileState::residentAt(int index) const
{
    // An index kept from an earlier, longer list gets an empty map instead of reading past the
    // end.
    if (index < 0 || index >= m_residents.size())
        return {};
    return m_residents[index].toJson().toVariantMap();
}

QString ApartmentProfileState::historyLabel() const
{
    const AppStrings strings = stringsOf();
    if (m_inspections.isEmpty())
        return strings.inspectionHistoryButton();
    return strings.inspectionViewHistory().arg(m_inspections.size());
}

QString ApartmentProfileState::latestLine() const
{
    if (m_inspections.isEmpty())
        return {};
    const AppStrings strings = stringsOf();
    // The first entry is the newest only because readers deliver that order; nothing here sorts.
    const ApartmentInspectionSummary& newest = m_inspections.first();
    // The computer's own date of the instant, unlike the inspection screens' Eastern time.
    const QString date =
        strings.locale().toString(newest.inspectedAt.toLocalTime().date(), QStringLiteral("ddd, MMM d"));
    const QString& pattern =
        newest.defectCount == 1 ? strings.inspectionLatestOne() : strings.inspectionLatestMany();
    return pattern.arg(date, QString::number(newest.defectCount));
}

// QML calls this once the initial property values are set, so the read sees the page's apartment
// number.
void ApartmentProfileState::componentComplete()
{
    m_complete = true;
    readInspections();
}

void ApartmentProfileState::readInspections()
{
    runReadInspections();
}

QCoro::Task<void> ApartmentProfileState::runReadInspections()
{
    // Reader and number are copied before the first suspension, since the members may change or go
    // away while the read waits. The mark lets readHolds tell afterwards whether this read may
    // still be shown.
    const quint64 mark = readStarted();
    const InspectionReader read = m_reader;
    const QString number = m_number;
    // A failed read shows like an apartment without inspections; until a read ends, the last
    // one's label and line stay.
    const QList<ApartmentInspectionSummary> none;
    std::optional<QList<ApartmentInspectionSummary>> found = co_await readOr(
        none,
        [&]() -> QCoro::Task<QList<ApartmentInspectionSummary>> {
            // Not a conditional expression: g++ 12 evaluates both of its sides inside a coroutine.
            if (read)
                co_return co_await read(number);
            co_return co_await storedInspectionsOf(number);
        },
        true);
    // Checked before any member is touched: a dropped read leaves the shown list alone and emits
    // nothing.
    if (!found || !readHolds(mark))
        co_return;
    readShown();
    m_inspections = std::move(*found);
    emit inspectionsChanged();
}
