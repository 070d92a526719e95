/*
 * Backs the amenity page by reading one organization's amenities, reservations and residents,
 * shaping them into maps for QML and sending bookings, cancellations and amenity edits to the
 * cloud. load() gathers a whole read into a local AmenityPageLists before it replaces the members,
 * so a failed read leaves the lists as they were. The actions wrap their repository call in a
 * Write and hand it to write(), which reloads quietly after success; the change watch leads to the
 * same quiet load. m_organizationId is set once a read succeeds, and until then the writes do
 * nothing.
 */
#include "features/residents/amenity_reservations_page_state.h"

#include "core/amenities/supabase_amenity_repository.h"
#include "core/localization/app_strings.h"
#include "core/saas/auth/saas_auth_service.h"
#include "core/saas/tenant/organization_source.h"
#include "core/store/json_text.h"
#include "features/residents/amenity_presentation.h"
#include "platform/backend/backend_error.h"
#include "platform/clock.h"
#include "platform/environment.h"

#include <QLocale>
#include <QPointer>

namespace {

QDateTime now()
{
    return Environment::current().clock().now();
}

// What one read of the page gives: the organization and its lists.
struct AmenityPageLists {
    QString organization;
    QJsonArray amenities;
    QJsonArray reservations;
    QList<QPair<QString, QString>> residentNames; // staff: every resident, labelled
    // Stays empty for staff and for an account with no linked record; bookingChoices() takes empty
    // as "not linked".
    QString residentId;                           // a resident: their own record, if linked
};

// The repository and the user id come by value because a reference parameter of a coroutine can
// dangle once it has suspended.
QCoro::Task<AmenityPageLists> readAmenityPageLists(SupabaseAmenityRepository cloud, bool staff,
                                                   QString userId)
{
    AmenityPageLists read;
    const std::optional<QString> active = co_await OrganizationSource::current().activeOrganizationId();
    // Throwing makes a missing organization end like any failed request: load() tells it as
    // amLoadFailed, and this text is not shown by it.
    if (!active || active->isEmpty())
        throw std::runtime_error("No active organization");
    read.organization = *active;
    read.amenities = co_await cloud.amenities(read.organization);
    // Only staff read the residents and apartments. A resident's read leaves residentNames empty,
    // which reservationCards() relies on for its fallback wording.
    if (staff) {
        const QJsonArray residents = co_await cloud.residents(read.organization);
        const QJsonArray apartments = co_await cloud.apartments(read.organization);
        read.residentNames = AmenityPresentation::residentLabels(residents, apartments);
    } else {
        const std::optional<QString> linked = co_await cloud.linkedResidentId(read.organization, userId);
        if (linked)
            read.residentId = *linked;
    }
    // The window runs from the moment of the read, in UTC, for 180 × 86400 = 15552000 seconds: a
    // read at 1/1/2027 0:00 asks up to 6/30/2027 0:00.
    const QDateTime from = now().toUTC();
    read.reservations = co_await cloud.reservations(
        read.organization, from, from.addSecs(AmenityReservationsPageState::HorizonSeconds),
        AmenityReservationsPageState::ReservationLimit);
    co_return read;
}

// Drops array elements that are not objects. toObject() would turn such a value into an empty
// object, and the page would show a blank card for it.
QJsonArray amenityPageObjects(const QJsonArray& rows)
{
    QJsonArray objects;
    for (const QJsonValue& v : rows) {
        if (v.isObject())
            objects.append(v);
    }
    return objects;
}

// QDate counts months from 1, while a JavaScript Date counts them from 0, so QML has to allow for
// the difference if it builds a Date from this map.
QVariantMap dateMap(const QDate& d)
{
    return {{QStringLiteral("year"), d.year()},
            {QStringLiteral("month"), d.month()},
            {QStringLiteral("day"), d.day()}};
}

} // namespace

AmenityReservationsPageState::AmenityReservationsPageState(QObject* parent) : PageState(parent)
{
    // loading() is computed from busy(), so each change of busy has to be passed on, or a QML
    // binding on loading would keep its old value.
    connect(this, &PageState::busyChanged, this, &AmenityReservationsPageState::loadingChanged);
}

AmenityReservationsPageState::~AmenityReservationsPageState()
{
    // The body of the destructor runs while the members still exist, so the watch is closed before
    // the lists that its callback would reload are gone.
    m_watch.close();
}

void AmenityReservationsPageState::setCanManageAmenities(bool value)
{
    if (m_canManage == value)
        return;
    m_canManage = value;
    emit flagsChanged();
    // amenityCards depends on this flag but is announced through listsChanged, so flagsChanged
    // alone would leave the inactive amenities hidden or shown as before.
    emit listsChanged();
}

void AmenityReservationsPageState::setStaffMode(bool value)
{
    if (m_staffMode == value)
        return;
    // Changing the mode reads nothing: load() takes the mode as it stands when it begins. Set it
    // before start(), or follow it with refresh(), to get the lists that belong to the new mode.
    m_staffMode = value;
    emit flagsChanged();
    // canBook and the "who" of the reservation cards both depend on the mode and are announced by
    // this signal.
    emit listsChanged();
}

QString AmenityReservationsPageState::channelName() const
{
    return m_watch.channelName();
}

QJsonArray AmenityReservationsPageState::activeAmenities() const
{
    QJsonArray active;
    for (const QJsonValue& v : m_amenities) {
        if (AmenityPresentation::isActive(v.toObject()))
            active.append(v);
    }
    return active;
}

QVariantList AmenityReservationsPageState::amenityCards() const
{
    const AppStrings s = stringsOf();
    QVariantList cards;
    // Managers see inactive amenities too, since toggling one back on needs its card; everyone
    // else gets only the active ones.
    for (const QJsonValue& v : m_canManage ? m_amenities : activeAmenities()) {
        const QJsonObject a = v.toObject();
        const bool active = AmenityPresentation::isActive(a);
        const QString description = jsonText(a.value(QStringLiteral("description")));
        // A description wins over the state wording, so an inactive amenity that has one shows no
        // "inactive" subtitle; there only the "active" key tells its state.
        cards.append(QVariantMap{
            {QStringLiteral("id"), jsonText(a.value(QStringLiteral("id")))},
            {QStringLiteral("name"), jsonText(a.value(QStringLiteral("name")))},
            {QStringLiteral("subtitle"),
             !description.isEmpty() ? description : (active ? s.amReserveThis() : s.amInactive())},
            {QStringLiteral("active"), active},
        });
    }
    return cards;
}

QVariantList AmenityReservationsPageState::reservationCards() const
{
    const AppStrings s = stringsOf();
    QVariantList cards;
    for (const QJsonValue& v : m_reservations) {
        const QJsonObject r = v.toObject();
        const QString residentId = jsonText(r.value(QStringLiteral("resident_id")));
        QString who;
        for (const auto& entry : m_residentNames) {
            if (entry.first == residentId) {
                who = entry.second;
                break;
            }
        }
        // Whether the resident was found is kept apart from the label, because a found label can
        // be empty. Such a card stays blank instead of taking the fallback, which is for ids that
        // are not in the list.
        bool named = false;
        for (const auto& entry : m_residentNames)
            named = named || entry.first == residentId;
        if (!named)
            who = m_staffMode ? s.amResidentLabel() : s.amYourReservation();
        cards.append(QVariantMap{
            {QStringLiteral("id"), jsonText(r.value(QStringLiteral("id")))},
            {QStringLiteral("title"),
             AmenityPresentation::amenityName(m_amenities, jsonText(r.value(QStringLiteral("amenity_id"))))},
            {QStringLiteral("when"), AmenityPresentation::whenLine(r)},
            {QStringLiteral("who"), who},
            {QStringLiteral("notes"), jsonText(r.value(QStringLiteral("notes"))).trimmed()},
            {QStringLiteral("cancelled"),
             jsonText(r.value(QStringLiteral("status"))) == QLatin1String("cancelled")},
        });
    }
    return cards;
}

QVariantList AmenityReservationsPageState::durationChoices() const
{
    const AppStrings s = stringsOf();
    QVariantList choices;
    // The same 1 to 4 range is enforced by the clamp in submitBooking(); a longer choice added
    // only here would be cut back to 4 there.
    for (int hours = 1; hours <= 4; ++hours) {
        choices.append(
            QVariantMap{{QStringLiteral("value"), hours},
                        {QStringLiteral("label"), (hours == 1 ? s.amHourOne() : s.amHourMany()).arg(hours)}});
    }
    return choices;
}

bool AmenityReservationsPageState::use24Hour() const
{
    return stringsOf().uses24HourClock();
}

QString AmenityReservationsPageState::dateText(int year, int month, int day) const
{
    return AmenityPresentation::formatDate(QDateTime(QDate(year, month, day), QTime(0, 0)));
}

QString AmenityReservationsPageState::timeText(int hour, int minute) const
{
    return stringsOf().timeOfDay(QTime(hour, minute));
}

void AmenityReservationsPageState::start()
{
    // Only the first call loads, so the page may call this again without a second spinner;
    // refresh() is the way to force a read.
    if (m_started)
        return;
    m_started = true;
    load(true);
}

void AmenityReservationsPageState::refresh()
{
    load(true);
}

void AmenityReservationsPageState::setListsPending(bool value)
{
    if (m_listsPending == value)
        return;
    m_listsPending = value;
    emit loadingChanged();
    emit listsChanged(); // canBook's card depends on it in the page
}

QCoro::Task<void> AmenityReservationsPageState::load(bool spinner)
{
    const std::optional<SupabaseAmenityRepository> cloud = SupabaseAmenityRepository::current();
    const auto session = SaasAuthService().currentSession();
    if (!cloud || !session) {
        // Without this the spinner would stay over the error: loading() holds while the lists are
        // pending and no load has started, and this path leaves m_loadStarted false.
        setListsPending(false);
        setError(stringsOf().amNoCloud());
        co_return;
    }
    if (spinner)
        setListsPending(true);
    // Before the first load the spinner shows although nothing is busy. From here on loading()
    // follows busy alone, as long as the lists are pending.
    if (!m_loadStarted) {
        m_loadStarted = true;
        emit loadingChanged();
    }
    // Taken before the first suspension, so one read keeps one mode even if the property changes
    // while it waits.
    const bool staff = m_staffMode;
    const QString userId = session->user.id;
    AmenityPageLists read;
    // The step writes into locals by reference. That holds because they live in this coroutine's
    // frame, which remains until the awaited work has ended.
    const auto step = [&]() -> QCoro::Task<void> {
        read = co_await readAmenityPageLists(*cloud, staff, userId);
    };
    // A quiet reload does not set busy, so it neither shows the spinner nor holds the page's
    // buttons.
    const PageWork how{.busy = spinner,
                       .describe = [](const std::exception&) { return stringsOf().amLoadFailed(); }};
    const bool done = co_await work(step, how);
    if (!done)
        co_return;
    readShown();
    // watch() must run before m_organizationId is replaced: it compares the new id with the old
    // one, and assigning first would make a changed organization look already watched, leaving the
    // former channel open.
    watch(read.organization);
    m_organizationId = read.organization;
    showLists(read.amenities, read.reservations, read.residentNames, read.residentId);
}

void AmenityReservationsPageState::showLists(const QJsonArray& amenities, const QJsonArray& reservations,
                                             const QList<QPair<QString, QString>>& residentNames,
                                             const QString& residentId)
{
    m_amenities = amenityPageObjects(amenities);
    m_reservations = amenityPageObjects(reservations);
    m_residentNames = residentNames;
    m_residentId = residentId;
    // Set directly, not through setListsPending(), so that all members are in place before the
    // signals and each signal goes out once.
    m_listsPending = false;
    emit loadingChanged();
    emit listsChanged();
}

void AmenityReservationsPageState::watch(const QString& organizationId)
{
    // Each successful load comes through here, so an open channel for the same organization is
    // kept instead of being reopened on every reload.
    if (m_organizationId == organizationId && m_watch.isOpen())
        return;
    // The identity keeps two open pages (the shell reopens the page when its frame changes)
    // from sharing one channel that the first to close would take away.
    QPointer<AmenityReservationsPageState> self(this);
    // The callback holds a QPointer because a change may still arrive after the page is gone; the
    // pointer is then null and nothing happens.
    m_watch.open(organizationId, QString::number(reinterpret_cast<quintptr>(this)), [self]() {
        if (self)
            self->load(false);
    });
}

// Gives a copy of the first match, so a caller's coroutine can keep the row while a reload
// replaces the list.
std::optional<QJsonObject> AmenityReservationsPageState::rowById(const QJsonArray& rows,
                                                                 const QString& id) const
{
    for (const QJsonValue& v : rows) {
        const QJsonObject row = v.toObject();
        if (jsonText(row.value(QStringLiteral("id"))) == id)
            return row;
    }
    return std::nullopt;
}

QVariantMap AmenityReservationsPageState::bookingChoices(const QString& amenityId)
{
    const QJsonArray active = activeAmenities();
    // No active amenity means no dialog and no notice; the two checks below do give their reason.
    if (active.isEmpty())
        return {};
    const AppStrings s = stringsOf();
    if (!m_staffMode && m_residentId.isEmpty()) {
        showNotice(s.amNotLinkedNotice());
        return {};
    }
    if (m_staffMode && m_residentNames.isEmpty()) {
        showNotice(s.amNoResidents());
        return {};
    }
    const QDateTime opened = now().toLocalTime();
    // One hour ahead, so the proposed start passes the future check in submitBooking(). Opened at
    // 23:30, it proposes 0:30 on the next day, which is why the date comes from this value too,
    // while firstDate stays the day of opening.
    const QDateTime proposed = opened.addSecs(3600);
    // The first active amenity is the default, and it stays chosen when the requested id is
    // unknown or has become inactive.
    QString amenity = jsonText(active.first().toObject().value(QStringLiteral("id")));
    QVariantList amenityOptions;
    for (const QJsonValue& v : active) {
        const QJsonObject a = v.toObject();
        const QString id = jsonText(a.value(QStringLiteral("id")));
        if (id == amenityId)
            amenity = id;
        amenityOptions.append(QVariantMap{
            {QStringLiteral("id"), id}, {QStringLiteral("name"), jsonText(a.value(QStringLiteral("name")))}});
    }
    QVariantList residentOptions;
    for (const auto& [id, label] : m_residentNames)
        residentOptions.append(QVariantMap{{QStringLiteral("id"), id}, {QStringLiteral("label"), label}});
    // first() is reached only in staff mode, where the check above has already turned away an
    // empty list.
    return {
        {QStringLiteral("amenityId"), amenity},
        {QStringLiteral("residentId"), m_staffMode ? m_residentNames.first().first : m_residentId},
        {QStringLiteral("year"), proposed.date().year()},
        {QStringLiteral("month"), proposed.date().month()},
        {QStringLiteral("day"), proposed.date().day()},
        {QStringLiteral("hour"), proposed.time().hour()},
        {QStringLiteral("minute"), proposed.time().minute()},
        {QStringLiteral("hours"), 1},
        {QStringLiteral("amenities"), amenityOptions},
        {QStringLiteral("residents"), residentOptions},
        {QStringLiteral("firstDate"), dateMap(opened.date())},
        {QStringLiteral("lastDate"), dateMap(opened.addSecs(HorizonSeconds).date())},
    };
}

QString AmenityReservationsPageState::submitBooking(const QVariantMap& draft)
{
    ReservationDraft made;
    made.amenityId = draft.value(QStringLiteral("amenityId")).toString();
    made.residentId = draft.value(QStringLiteral("residentId")).toString();
    made.date =
        QDate(draft.value(QStringLiteral("year")).toInt(), draft.value(QStringLiteral("month")).toInt(),
              draft.value(QStringLiteral("day")).toInt());
    made.start =
        QTime(draft.value(QStringLiteral("hour")).toInt(), draft.value(QStringLiteral("minute")).toInt());
    // A missing or unreadable value becomes 0 and is raised to 1; 9 is lowered to 4.
    made.hours = std::clamp(draft.value(QStringLiteral("hours")).toInt(), 1, 4);
    made.notes = draft.value(QStringLiteral("notes")).toString().trimmed();
    if (made.residentId.isEmpty())
        return stringsOf().amNoResidents();
    // Catches dates that do not exist, such as February 30, and missing date parts, which arrive
    // as 0. A missing hour or minute also becomes 0 but makes a valid time.
    if (!made.date.isValid() || !made.start.isValid())
        return stringsOf().amDateUnusable();
    // The comparison is strict: a start equal to the present moment is refused.
    if (!(QDateTime(made.date, made.start, Qt::LocalTime) > now()))
        return stringsOf().amFutureOnly();
    // The task is not awaited and runs on by itself, so the empty answer means only that no check
    // here objected; the outcome comes later as a notice.
    createReservation(std::move(made));
    return {};
}

QCoro::Task<void> AmenityReservationsPageState::createReservation(ReservationDraft draft)
{
    const auto session = SaasAuthService().currentSession(); // none without a client
    if (!session || !m_organizationId)
        co_return;
    const QDateTime start(draft.date, draft.start, Qt::LocalTime);
    // Checked again because this method is public and can be given a draft that never went through
    // submitBooking().
    if (!(start > now())) {
        showNotice(stringsOf().amFutureOnly());
        co_return;
    }
    const NewAmenityReservation booking{draft.amenityId, draft.residentId, session->user.id,
                                        start,           draft.hours,      draft.notes};
    const Write work = [booking](const SupabaseAmenityRepository& cloud, const QString& organization) {
        return cloud.addReservation(organization, booking);
    };
    // A refusal with code 23P01 is told as an overlap, any other failure as amCreateFailed.
    const WriteWords words{&AppStrings::amConfirmed, &AppStrings::amCreateFailed, "23P01",
                           &AppStrings::amOverlap};
    co_await write(work, words);
}

void AmenityReservationsPageState::cancelReservation(const QString& reservationId)
{
    // A reservation that a reload has removed meanwhile is not found, and the request is dropped
    // silently.
    if (const auto row = rowById(m_reservations, reservationId))
        cancel(*row);
}

QCoro::Task<void> AmenityReservationsPageState::cancel(QJsonObject reservation)
{
    const QString id = jsonText(reservation.value(QStringLiteral("id")));
    const Write work = [id](const SupabaseAmenityRepository& cloud, const QString& organization) {
        return cloud.cancelReservation(organization, id);
    };
    // No success wording: the reload in write() shows the outcome in the list.
    const WriteWords words{nullptr, &AppStrings::amCancelFailed};
    co_await write(work, words);
}

QVariantMap AmenityReservationsPageState::amenityFields(const QString& amenityId) const
{
    const auto row = rowById(m_amenities, amenityId);
    // An id without a row still gives both keys, blank, so the dialog can bind to them.
    if (!row)
        return {{QStringLiteral("name"), QString()}, {QStringLiteral("description"), QString()}};
    return {{QStringLiteral("name"), jsonText(row->value(QStringLiteral("name")))},
            {QStringLiteral("description"), jsonText(row->value(QStringLiteral("description")))}};
}

QString AmenityReservationsPageState::amenityNameError(const QString& name) const
{
    // Counted after trimming: " A " has size 1 and is refused, "A1" passes.
    return name.trimmed().size() < 2 ? stringsOf().amNameTooShort() : QString();
}

QString AmenityReservationsPageState::saveAmenity(const QString& amenityId, const QString& name,
                                                  const QString& description)
{
    if (const QString problem = amenityNameError(name); !problem.isEmpty())
        return problem;
    // The amenities live only in the organization's tables: without them nothing could keep it.
    if (!SupabaseAmenityRepository::current() || !m_organizationId)
        return stringsOf().amNeedsCloud();
    AmenityDraft draft{name.trimmed(), description.trimmed()};
    std::optional<QJsonObject> amenity;
    // An id whose row has gone must stop here. Passed on as an empty optional, it would be taken
    // by editAmenity() as a new amenity.
    if (!amenityId.isEmpty()) {
        amenity = rowById(m_amenities, amenityId);
        if (!amenity)
            return stringsOf().amSaveFailed();
    }
    editAmenity(std::move(amenity), std::move(draft));
    return {};
}

QCoro::Task<void> AmenityReservationsPageState::editAmenity(std::optional<QJsonObject> amenity,
                                                            AmenityDraft draft)
{
    // An empty optional means add; otherwise the id is taken from the row and that amenity is
    // updated.
    const bool adding = !amenity;
    const QString id = adding ? QString() : jsonText(amenity->value(QStringLiteral("id")));
    const Write work = [adding, id, draft](const SupabaseAmenityRepository& cloud,
                                           const QString& organization) {
        if (adding)
            return cloud.addAmenity(organization, draft.name, draft.description);
        return cloud.updateAmenity(organization, id, draft.name, draft.description);
    };
    const WriteWords words{adding ? &AppStrings::amAdded : &AppStrings::amUpdated, &AppStrings::amSaveFailed,
                           "23505", &AppStrings::amDuplicateName};
    co_await write(work, words);
}

void AmenityReservationsPageState::toggleAmenity(const QString& amenityId)
{
    if (const auto row = rowById(m_amenities, amenityId))
        toggle(*row);
}

QCoro::Task<void> AmenityReservationsPageState::toggle(QJsonObject amenity)
{
    const QString id = jsonText(amenity.value(QStringLiteral("id")));
    // The new state is the opposite of the row as last loaded, not of the one in the database. A
    // null is_active counts as inactive, so toggling it activates the amenity.
    const bool active = !AmenityPresentation::isActive(amenity);
    const Write work = [id, active](const SupabaseAmenityRepository& cloud, const QString& organization) {
        return cloud.setAmenityActive(organization, id, active);
    };
    const WriteWords words{nullptr, &AppStrings::amToggleFailed};
    co_await write(work, words);
}

QCoro::Task<void> AmenityReservationsPageState::write(Write change, WriteWords words)
{
    const std::optional<SupabaseAmenityRepository> cloud = SupabaseAmenityRepository::current();
    if (!cloud || !m_organizationId)
        co_return;
    // Copied because a reload may replace m_organizationId while the write is waiting.
    const QString organization = *m_organizationId;
    const AppStrings s = stringsOf();
    // words.failed is called without a check, so each WriteWords must set it; done and known may
    // stay null.
    const QString failed = (s.*words.failed)();
    const QString known = words.known ? (s.*words.known)() : QString();
    const char* const knownCode = words.knownCode;
    const auto step = [&]() -> QCoro::Task<void> { co_await change(*cloud, organization); };
    // The one refusal the page words itself (an overlap, a taken name) has its own sentence.
    const PageWork how{.asNotice = true, .describe = [failed, known, knownCode](const std::exception& error) {
                           // Only a BackendError carries a code to compare. Other exceptions, and
                           // writes without a knownCode, get the general failure sentence.
                           const auto* refusal = dynamic_cast<const BackendError*>(&error);
                           return knownCode && refusal && refusal->code == QLatin1String(knownCode) ? known
                                                                                                    : failed;
                       }};
    const bool written = co_await work(step, how);
    if (!written)
        co_return;
    if (words.done)
        showNotice((s.*words.done)());
    // Reloads at once instead of relying on the watch to report the page's own change.
    co_await load(false);
}
