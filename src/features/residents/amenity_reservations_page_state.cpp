#include "features/residents/amenity_reservations_page_state.h"

#include "core/amenities/supabase_amenity_repository.h"
#include "core/app_context.h"
#include "core/localization/app_strings.h"
#include "core/saas/auth/saas_auth_service.h"
#include "core/saas/tenant/tenant_session.h"
#include "core/store/json_text.h"
#include "features/residents/amenity_presentation.h"
#include "platform/backend/backend_error.h"
#include "platform/clock.h"
#include "platform/environment.h"

#include <QLocale>
#include <QPointer>

namespace {

bool isDatabaseError(const std::exception_ptr& failure, const char* code)
{
    try {
        std::rethrow_exception(failure);
    } catch (const BackendError& e) {
        return e.code == QLatin1String(code);
    } catch (...) {
        return false;
    }
}

QDateTime now()
{
    return Environment::current().clock().now();
}

QVariantMap dateMap(const QDate& d)
{
    return {{QStringLiteral("year"), d.year()},
            {QStringLiteral("month"), d.month()},
            {QStringLiteral("day"), d.day()}};
}

} // namespace

AmenityReservationsPageState::AmenityReservationsPageState(QObject* parent) : QObject(parent) {}

AmenityReservationsPageState::~AmenityReservationsPageState()
{
    m_watch.close();
}

void AmenityReservationsPageState::setCanManageAmenities(bool value)
{
    if (m_canManage == value)
        return;
    m_canManage = value;
    emit flagsChanged();
    emit listsChanged();
}

void AmenityReservationsPageState::setStaffMode(bool value)
{
    if (m_staffMode == value)
        return;
    m_staffMode = value;
    emit flagsChanged();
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
    for (const QJsonValue& v : m_canManage ? m_amenities : activeAmenities()) {
        const QJsonObject a = v.toObject();
        const bool active = AmenityPresentation::isActive(a);
        const QString description = jsonText(a.value(QStringLiteral("description")));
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
        bool named = false;
        for (const auto& entry : m_residentNames)
            named = named || entry.first == residentId;
        if (!named)
            who = m_staffMode ? s.amResident() : s.amYourReservation();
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
    for (int hours = 1; hours <= 4; ++hours) {
        choices.append(
            QVariantMap{{QStringLiteral("value"), hours},
                        {QStringLiteral("label"), (hours == 1 ? s.amHourOne() : s.amHourMany()).arg(hours)}});
    }
    return choices;
}

bool AmenityReservationsPageState::use24Hour() const
{
    return !stringsOf()
                .locale()
                .timeFormat(QLocale::ShortFormat)
                .contains(QLatin1String("ap"), Qt::CaseInsensitive);
}

QString AmenityReservationsPageState::dateText(int year, int month, int day) const
{
    return AmenityPresentation::formatDate(QDateTime(QDate(year, month, day), QTime(0, 0)));
}

QString AmenityReservationsPageState::timeText(int hour, int minute) const
{
    return stringsOf().locale().toString(QTime(hour, minute), QLocale::ShortFormat);
}

void AmenityReservationsPageState::start()
{
    if (m_started)
        return;
    m_started = true;
    load(true);
}

void AmenityReservationsPageState::refresh()
{
    load(true);
}

void AmenityReservationsPageState::setLoading(bool value)
{
    if (m_loading == value)
        return;
    m_loading = value;
    emit loadingChanged();
    emit listsChanged(); // canBook's card depends on it in the page
}

void AmenityReservationsPageState::setBusy(bool value)
{
    if (m_busy == value)
        return;
    m_busy = value;
    emit busyChanged();
}

void AmenityReservationsPageState::setErrorText(const QString& text)
{
    if (m_errorText == text)
        return;
    m_errorText = text;
    emit errorTextChanged();
}

QCoro::Task<void> AmenityReservationsPageState::load(bool spinner)
{
    QPointer<AmenityReservationsPageState> self(this);
    const std::optional<SupabaseAmenityRepository> cloud = SupabaseAmenityRepository::current();
    const auto session = SaasAuthService().currentSession();
    if (!cloud || !session) {
        setLoading(false);
        setErrorText(stringsOf().amNoCloud());
        co_return;
    }
    if (spinner) {
        setLoading(true);
        setErrorText(QString());
    }
    const bool staff = m_staffMode;
    const QString userId = session->user.id;
    QString organization;
    QJsonArray amenities, reservations;
    QList<QPair<QString, QString>> names;
    QString residentId;
    bool failed = false;
    try {
        const std::optional<QString> active =
            co_await AppContext::current().tenantSession().activeOrganizationId();
        if (!self)
            co_return;
        if (!active || active->isEmpty())
            throw std::runtime_error("No active organization");
        organization = *active;
        watch(organization);

        amenities = co_await cloud->amenities(organization);
        if (staff) {
            const QJsonArray residents = co_await cloud->residents(organization);
            const QJsonArray apartments = co_await cloud->apartments(organization);
            names = AmenityPresentation::residentLabels(residents, apartments);
        } else {
            const std::optional<QString> linked = co_await cloud->linkedResidentId(organization, userId);
            if (linked)
                residentId = *linked;
        }
        const QDateTime from = now().toUTC();
        reservations =
            co_await cloud->reservations(organization, from, from.addSecs(HorizonSeconds), ReservationLimit);
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    if (failed) {
        setLoading(false);
        setErrorText(stringsOf().amLoadFailed());
        co_return;
    }
    m_organizationId = organization;
    m_amenities = QJsonArray();
    for (const QJsonValue& v : std::as_const(amenities)) {
        if (v.isObject())
            m_amenities.append(v);
    }
    m_reservations = QJsonArray();
    for (const QJsonValue& v : std::as_const(reservations)) {
        if (v.isObject())
            m_reservations.append(v);
    }
    m_residentNames = names;
    m_residentId = residentId;
    m_loading = false;
    m_errorText.clear();
    emit loadingChanged();
    emit errorTextChanged();
    emit listsChanged();
}

void AmenityReservationsPageState::watch(const QString& organizationId)
{
    if (m_organizationId == organizationId && m_watch.isOpen())
        return;
    // The identity keeps two open pages (the shell reopens the page when its frame changes)
    // from sharing one channel that the first to close would take away.
    QPointer<AmenityReservationsPageState> self(this);
    m_watch.open(organizationId, QString::number(reinterpret_cast<quintptr>(this)), [self]() {
        if (self)
            self->load(false);
    });
}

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
    if (active.isEmpty())
        return {};
    const AppStrings s = stringsOf();
    if (!m_staffMode && m_residentId.isEmpty()) {
        emit notice(s.amNotLinkedNotice());
        return {};
    }
    if (m_staffMode && m_residentNames.isEmpty()) {
        emit notice(s.amNoResidents());
        return {};
    }
    const QDateTime opened = now().toLocalTime();
    const QDateTime proposed = opened.addSecs(3600);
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

void AmenityReservationsPageState::submitBooking(const QVariantMap& draft)
{
    ReservationDraft made;
    made.amenityId = draft.value(QStringLiteral("amenityId")).toString();
    made.residentId = draft.value(QStringLiteral("residentId")).toString();
    made.date =
        QDate(draft.value(QStringLiteral("year")).toInt(), draft.value(QStringLiteral("month")).toInt(),
              draft.value(QStringLiteral("day")).toInt());
    made.start =
        QTime(draft.value(QStringLiteral("hour")).toInt(), draft.value(QStringLiteral("minute")).toInt());
    made.hours = std::clamp(draft.value(QStringLiteral("hours")).toInt(), 1, 4);
    made.notes = draft.value(QStringLiteral("notes")).toString().trimmed();
    if (made.residentId.isEmpty() || !made.date.isValid() || !made.start.isValid())
        return;
    createReservation(std::move(made));
}

QCoro::Task<void> AmenityReservationsPageState::createReservation(ReservationDraft draft)
{
    const auto session = SaasAuthService().currentSession(); // none without a client
    if (!session || !m_organizationId)
        co_return;
    const QDateTime start(draft.date, draft.start, Qt::LocalTime);
    if (!(start > now())) {
        emit notice(stringsOf().amFutureOnly());
        co_return;
    }
    const NewAmenityReservation booking{draft.amenityId, draft.residentId, session->user.id,
                                        start,           draft.hours,      draft.notes};
    const Write work = [booking](const SupabaseAmenityRepository& cloud, const QString& organization) {
        return cloud.addReservation(organization, booking);
    };
    // A refused booking still reloads: the list shows what the other booking took.
    const WriteWords words{&AppStrings::amConfirmed, &AppStrings::amCreateFailed, "23P01",
                           &AppStrings::amOverlap, true};
    co_await write(work, words);
}

void AmenityReservationsPageState::cancelReservation(const QString& reservationId)
{
    if (const auto row = rowById(m_reservations, reservationId))
        cancel(*row);
}

QCoro::Task<void> AmenityReservationsPageState::cancel(QJsonObject reservation)
{
    const QString id = jsonText(reservation.value(QStringLiteral("id")));
    const Write work = [id](const SupabaseAmenityRepository& cloud, const QString& organization) {
        return cloud.cancelReservation(organization, id);
    };
    const WriteWords words{nullptr, &AppStrings::amCancelFailed};
    co_await write(work, words);
}

QVariantMap AmenityReservationsPageState::amenityFields(const QString& amenityId) const
{
    const auto row = rowById(m_amenities, amenityId);
    if (!row)
        return {{QStringLiteral("name"), QString()}, {QStringLiteral("description"), QString()}};
    return {{QStringLiteral("name"), jsonText(row->value(QStringLiteral("name")))},
            {QStringLiteral("description"), jsonText(row->value(QStringLiteral("description")))}};
}

QString AmenityReservationsPageState::amenityNameError(const QString& name) const
{
    return name.trimmed().size() < 2 ? stringsOf().amNameTooShort() : QString();
}

void AmenityReservationsPageState::saveAmenity(const QString& amenityId, const QString& name,
                                               const QString& description)
{
    if (!amenityNameError(name).isEmpty())
        return;
    AmenityDraft draft{name.trimmed(), description.trimmed()};
    std::optional<QJsonObject> amenity;
    if (!amenityId.isEmpty()) {
        amenity = rowById(m_amenities, amenityId);
        if (!amenity)
            return;
    }
    editAmenity(std::move(amenity), std::move(draft));
}

QCoro::Task<void> AmenityReservationsPageState::editAmenity(std::optional<QJsonObject> amenity,
                                                            AmenityDraft draft)
{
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
    const bool active = !AmenityPresentation::isActive(amenity);
    const Write work = [id, active](const SupabaseAmenityRepository& cloud, const QString& organization) {
        return cloud.setAmenityActive(organization, id, active);
    };
    const WriteWords words{nullptr, &AppStrings::amToggleFailed};
    co_await write(work, words);
}

QCoro::Task<void> AmenityReservationsPageState::write(Write work, WriteWords words)
{
    QPointer<AmenityReservationsPageState> self(this);
    const std::optional<SupabaseAmenityRepository> cloud = SupabaseAmenityRepository::current();
    if (!cloud || !m_organizationId)
        co_return;
    setBusy(true);
    const QString organization = *m_organizationId;
    std::exception_ptr failure;
    try {
        co_await work(*cloud, organization);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        const AppStrings s = stringsOf();
        const bool known = words.knownCode && isDatabaseError(failure, words.knownCode);
        emit notice(known ? (s.*words.known)() : (s.*words.failed)());
    }
    if (!failure || words.reloadAfterFailure) {
        co_await load(false);
        if (!self)
            co_return;
    }
    if (!failure && words.done)
        emit notice((stringsOf().*words.done)());
    setBusy(false);
}
