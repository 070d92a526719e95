#pragma once

#include "core/localization/app_strings.h"
#include "core/page_state.h"
#include "core/weather/open_meteo_service.h"
#include "core/weather/weather_snapshot.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class TimerFactory;
class TimerHandle;

// The dashboard's weather, clock and calendar cards. The clock ticks every second and the
// weather reloads every 600 seconds, the first time 600 seconds after opening, and at once when
// the trimmed address changes. Weather loads are not serialised: the one that ends last sets the
// card. A failed load keeps the earlier reading (its label and icon stay) and sets the message;
// the reason is never shown. Closing stops both timers; a load ending later applies nothing.
// The message is the page's error text.
class LocalInfoWidgetState : public PageState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY addressChanged)
    Q_PROPERTY(QString clockText READ clockText NOTIFY nowChanged)
    Q_PROPERTY(QString dateText READ dateText NOTIFY nowChanged)
    Q_PROPERTY(QString monthName READ monthName NOTIFY nowChanged)
    Q_PROPERTY(QStringList weekdayLetters READ weekdayLetters NOTIFY nowChanged)
    Q_PROPERTY(int leadingBlanks READ leadingBlanks NOTIFY nowChanged)
    Q_PROPERTY(int daysInMonth READ daysInMonth NOTIFY nowChanged)
    Q_PROPERTY(int today READ today NOTIFY nowChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY weatherChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY weatherChanged)
    Q_PROPERTY(bool hasReading READ hasReading NOTIFY weatherChanged)
    Q_PROPERTY(QString locationLabel READ locationLabel NOTIFY weatherChanged)
    Q_PROPERTY(QString weatherIcon READ weatherIcon NOTIFY weatherChanged)
    Q_PROPERTY(QString temperatureText READ temperatureText NOTIFY weatherChanged)
    Q_PROPERTY(QString description READ description NOTIFY weatherChanged)
    Q_PROPERTY(QString detailsLine READ detailsLine NOTIFY weatherChanged)
    Q_PROPERTY(QString updatedLine READ updatedLine NOTIFY weatherChanged)

public:
    static constexpr std::chrono::milliseconds ClockInterval{1000};
    static constexpr std::chrono::milliseconds WeatherInterval{600000};

    explicit LocalInfoWidgetState(QObject* parent = nullptr);
    ~LocalInfoWidgetState() override;

    // Timers for this card row; null: the environment's. Takes effect at open().
    void setTimers(TimerFactory* timers) { m_timers = timers; }
    void setLimits(OpenMeteoService::Limits limits) { m_limits = limits; }

    QString address() const { return m_address; }
    // A trimmed address other than the one before starts a weather load once opened.
    void setAddress(const QString& address);

    // Starts both timers and the first weather load; once.
    Q_INVOKABLE void open();
    // The refresh control: ignored while a load runs.
    Q_INVOKABLE void refreshWeather();
    QCoro::Task<void> loadWeather();

    QDateTime now() const { return m_now; }
    QString clockText() const { return formatTime(m_now, stringsOf()); }
    QString dateText() const { return formatDate(m_now, stringsOf()); }
    QString monthName() const { return monthTitle(m_now.date().month(), stringsOf()); }
    QStringList weekdayLetters() const { return weekdayLettersOf(stringsOf()); }
    int leadingBlanks() const { return leadingBlanksOf(m_now.date()); }
    int daysInMonth() const { return monthLength(m_now.date().year(), m_now.date().month()); }
    int today() const { return m_now.date().day(); }

    bool loading() const { return m_loading; }
    bool refreshing() const { return m_refreshing; }
    bool hasReading() const { return m_reading.has_value(); }
    const std::optional<WeatherSnapshot>& reading() const { return m_reading; }
    QString locationLabel() const;
    QString weatherIcon() const;
    QString temperatureText() const;
    QString description() const;
    QString detailsLine() const;
    QString updatedLine() const;
    // Weather loads that ended with the card still there.
    int loadsEnded() const { return m_loadsEnded; }

    // In the language's own forms, local time: "1:07:03 PM", "1:07 PM", "Wednesday, March 4, 2026",
    // "March" and S M T W T F S in English; "13:07:03", "13:07", "miércoles, 4 de marzo de 2026",
    // "Marzo" and D L M X J V S in Spanish.
    static QString formatTime(const QDateTime& at, const AppStrings& strings);
    static QString formatUpdated(const QDateTime& at, const AppStrings& strings);
    static QString formatDate(const QDateTime& at, const AppStrings& strings);
    static QString monthTitle(int month, const AppStrings& strings);
    // One letter a weekday, from Sunday.
    static QStringList weekdayLettersOf(const AppStrings& strings);
    // Gregorian month length; empty cells before the 1st in a week starting on Sunday.
    static int monthLength(int year, int month);
    static int leadingBlanksOf(const QDate& day);

signals:
    void addressChanged();
    void nowChanged();
    void weatherChanged();

private:
    void tick();
    void setWeather(std::optional<WeatherSnapshot> reading, bool loading, bool refreshing);

    QString m_address;
    QDateTime m_now;
    bool m_opened = false;
    std::optional<WeatherSnapshot> m_reading;
    bool m_loading = true;
    bool m_refreshing = false;
    int m_loadsEnded = 0;
    TimerFactory* m_timers = nullptr;
    OpenMeteoService::Limits m_limits;
    std::unique_ptr<TimerHandle> m_clockTimer;
    std::unique_ptr<TimerHandle> m_weatherTimer;
};
