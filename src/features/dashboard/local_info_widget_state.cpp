/*
 * Feeds a row of cards from two sources: the environment's clock, sampled on each tick into one
 * stored local time, and a weather reading fetched by a coroutine for the current address. Display
 * texts are worked out on request from that time or reading in the current language, so a tick or
 * a load only has to replace the stored value and emit its signal. Addresses set before open() are
 * just stored, since open() starts the first load itself.
 */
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

// Comparing twice separates display from fetching: going from "12 Elm" to "12 Elm " emits
// addressChanged, yet the trimmed texts match and no load starts. The new address is stored before
// loadWeather(), which reads it from the member.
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

// The flag is set first, so a repeated call neither replaces the running timers nor starts another
// first load.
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

// Date and calendar derive from the same m_now, so the one signal also carries them over midnight.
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

// Changes the reading and both flags before the single signal, so bindings never see a mix of old
// and new. The reading is taken by value because callers also pass m_reading itself.
void LocalInfoWidgetState::setWeather(std::optional<WeatherSnapshot> reading, bool loading, bool refreshing)
{
    m_reading = std::move(reading);
    m_loading = loading;
    m_refreshing = refreshing;
    emit weatherChanged();
}

QCoro::Task<void> LocalInfoWidgetState::loadWeather()
{
    // A local copy keeps this request on one address even if setAddress() runs while it is
    // suspended.
    const QString address = m_address.trimmed();
    if (address.isEmpty()) {
        // Without an address the old reading is dropped, as it belongs to a place no longer set;
        // the refreshing flag is left as it was.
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
    // The message depends on whether a reading is still held when the failure is described, so the
    // object is checked before it is read.
    QPointer<LocalInfoWidgetState> self(this);
    PageWork how{.busy = false, .describe = [self](const std::exception&) {
                     const AppStrings s = stringsOf();
                     return self && self->m_reading ? s.weatherRefreshFailed() : s.weatherUnavailable();
                 }};
    // Runs for success and failure alike: the flags drop and the held reading stays. A new reading
    // is stored only below, when the work reports success.
    how.ended = [this](bool) {
        ++m_loadsEnded;
        setWeather(m_reading, false, false);
    };
    const bool done = co_await work(fetching, how);
    if (done)
        setWeather(std::move(reading), false, false);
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
    // Each arg() fills the lowest-numbered placeholder left, so the order must stay feels-like,
    // humidity, wind.
    return stringsOf()
        .weatherDetails()
        .arg(roundHalfAway(m_reading->feelsLike))
        .arg(m_reading->humidity)
        .arg(roundHalfAway(m_reading->windSpeed));
}

QString LocalInfoWidgetState::updatedLine() const
{
    return m_reading ? stringsOf().weatherUpdated().arg(formatUpdated(m_reading->updatedAt, stringsOf()))
                     : QString();
}

QString LocalInfoWidgetState::formatTime(const QDateTime& at, const AppStrings& strings)
{
    // The clock reads like every other time of day in the language, with its seconds added.
    const QLocale locale = strings.locale();
    QString format = locale.timeFormat(QLocale::ShortFormat);
    // Only the minutes are extended, so the locale keeps its own hour style and AM/PM marker:
    // "h:mm AP" becomes "h:mm:ss AP".
    format.replace(QLatin1String("mm"), QLatin1String("mm:ss"));
    return locale.toString(at.toLocalTime().time(), format);
}

QString LocalInfoWidgetState::formatUpdated(const QDateTime& at, const AppStrings& strings)
{
    return strings.timeOfDay(at.toLocalTime().time());
}

QString LocalInfoWidgetState::formatDate(const QDateTime& at, const AppStrings& strings)
{
    return strings.locale().toString(at.toLocalTime().date(), QLocale::LongFormat);
}

QString LocalInfoWidgetState::monthTitle(int month, const AppStrings& strings)
{
    // A title: Spanish writes its month names in lower case.
    QString name = strings.locale().standaloneMonthName(month, QLocale::LongFormat);
    if (!name.isEmpty())
        name[0] = name.at(0).toUpper();
    return name;
}

QStringList LocalInfoWidgetState::weekdayLettersOf(const AppStrings& strings)
{
    const QLocale locale = strings.locale();
    // Qt numbers Sunday 7, so it is put in first and days 1 to 6 follow.
    QStringList letters{locale.standaloneDayName(7, QLocale::NarrowFormat)};
    for (int day = 1; day <= 6; ++day)
        letters.append(locale.standaloneDayName(day, QLocale::NarrowFormat));
    return letters;
}

// A month outside 1 to 12 gives 0, which also keeps the table index in range. February has 29 days
// in 2024 and 2000, but 28 in 1900.
int LocalInfoWidgetState::monthLength(int year, int month)
{
    static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : lengths[month - 1];
}

// The remainder turns Sunday's 7 into 0: March 2026 starts on a Sunday and needs no blanks, April
// 2026 starts on a Wednesday and needs 3.
int LocalInfoWidgetState::leadingBlanksOf(const QDate& day)
{
    // Qt counts Monday 1 to Sunday 7; the calendar's week starts on Sunday.
    return QDate(day.year(), day.month(), 1).dayOfWeek() % 7;
}
