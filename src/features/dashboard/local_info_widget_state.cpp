#include "features/dashboard/local_info_widget_state.h"

#include "core/localization/app_strings.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/timers.h"

#include <QLocale>
#include <QPointer>

LocalInfoWidgetState::LocalInfoWidgetState(QObject* parent)
    : PageState(parent), m_now(Environment::current().clock().now().toLocalTime())
{
}

LocalInfoWidgetState::~LocalInfoWidgetState() = default;

void LocalInfoWidgetState::setAddress(const QString& address)
{
    if (address == m_address)
        return;
    const bool moved = address.trimmed() != m_address.trimmed();
    m_address = address;
    emit addressChanged();
    if (moved && m_opened)
        loadWeather();
}

void LocalInfoWidgetState::open()
{
    if (m_opened)
        return;
    m_opened = true;
    TimerFactory& timers = m_timers ? *m_timers : Environment::current().timers();
    m_clockTimer = timers.periodic(ClockInterval, [this] { tick(); });
    m_weatherTimer = timers.periodic(WeatherInterval, [this] { loadWeather(); });
    loadWeather();
}

void LocalInfoWidgetState::tick()
{
    m_now = Environment::current().clock().now().toLocalTime();
    emit nowChanged();
}

void LocalInfoWidgetState::refreshWeather()
{
    if (!m_refreshing)
        loadWeather();
}

void LocalInfoWidgetState::setWeather(std::optional<WeatherSnapshot> reading, bool loading, bool refreshing)
{
    m_reading = std::move(reading);
    m_loading = loading;
    m_refreshing = refreshing;
    emit weatherChanged();
}

QCoro::Task<void> LocalInfoWidgetState::loadWeather()
{
    const QString address = m_address.trimmed();
    if (address.isEmpty()) {
        setWeather(std::nullopt, false, m_refreshing);
        setError(stringsOf().weatherAddAddress());
        co_return;
    }
    // With a reading the old values stay on screen while the new one loads.
    setWeather(m_reading, !m_reading.has_value(), true);
    const OpenMeteoService::Limits limits = m_limits;
    std::optional<WeatherSnapshot> reading;
    const auto fetching = [&]() -> QCoro::Task<void> {
        reading = co_await OpenMeteoService::currentWeather(address, limits);
    };
    QPointer<LocalInfoWidgetState> self(this);
    PageWork how{.busy = false, .describe = [self](const std::exception&) {
                     const AppStrings s = stringsOf();
                     return self && self->m_reading ? s.weatherRefreshFailed() : s.weatherUnavailable();
                 }};
    how.ended = [this](bool) {
        ++m_loadsEnded;
        setWeather(m_reading, false, false);
    };
    const bool done = co_await work(fetching, how);
    if (done)
        setWeather(std::move(reading), false, false);
}

QString LocalInfoWidgetState::monthName() const
{
    return QLocale(QLocale::English)
        .standaloneMonthName(m_now.toLocalTime().date().month(), QLocale::LongFormat);
}

QString LocalInfoWidgetState::locationLabel() const
{
    return m_reading ? m_reading->locationLabel : stringsOf().weatherPropertyLocation();
}

QString LocalInfoWidgetState::weatherIcon() const
{
    return m_reading ? WeatherSnapshot::iconName(m_reading->weatherCode) : QStringLiteral("cloud_queue");
}

QString LocalInfoWidgetState::temperatureText() const
{
    return m_reading ? QString::number(roundHalfAway(m_reading->temperature)) + QStringLiteral("°")
                     : QString();
}

QString LocalInfoWidgetState::description() const
{
    return m_reading ? WeatherSnapshot::description(m_reading->weatherCode) : QString();
}

QString LocalInfoWidgetState::detailsLine() const
{
    if (!m_reading)
        return {};
    return stringsOf()
        .weatherDetails()
        .arg(roundHalfAway(m_reading->feelsLike))
        .arg(m_reading->humidity)
        .arg(roundHalfAway(m_reading->windSpeed));
}

QString LocalInfoWidgetState::updatedLine() const
{
    return m_reading ? stringsOf().weatherUpdated().arg(formatUpdated(m_reading->updatedAt)) : QString();
}

namespace {

QString twelveHourClock(const QDateTime& at, bool seconds)
{
    const QTime t = at.toLocalTime().time();
    const int hour = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    QString text = QString::number(hour) + QLatin1Char(':') +
                   QStringLiteral("%1").arg(t.minute(), 2, 10, QLatin1Char('0'));
    if (seconds)
        text += QLatin1Char(':') + QStringLiteral("%1").arg(t.second(), 2, 10, QLatin1Char('0'));
    return text + (t.hour() < 12 ? QStringLiteral(" AM") : QStringLiteral(" PM"));
}

} // namespace

QString LocalInfoWidgetState::formatTime(const QDateTime& at)
{
    return twelveHourClock(at, true);
}

QString LocalInfoWidgetState::formatUpdated(const QDateTime& at)
{
    return twelveHourClock(at, false);
}

QString LocalInfoWidgetState::formatDate(const QDateTime& at)
{
    const QDate d = at.toLocalTime().date();
    const QLocale english(QLocale::English);
    return english.standaloneDayName(d.dayOfWeek(), QLocale::LongFormat) + QStringLiteral(", ") +
           english.standaloneMonthName(d.month(), QLocale::LongFormat) + QLatin1Char(' ') +
           QString::number(d.day()) + QStringLiteral(", ") + QString::number(d.year());
}

int LocalInfoWidgetState::monthLength(int year, int month)
{
    static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : lengths[month - 1];
}

int LocalInfoWidgetState::leadingBlanksOf(const QDate& day)
{
    // Qt counts Monday 1 to Sunday 7; the calendar's week starts on Sunday.
    return QDate(day.year(), day.month(), 1).dayOfWeek() % 7;
}
