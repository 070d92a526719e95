#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <chrono>
#include <optional>

// How inspection times are stored and shown. Every inspection time is stored as UTC ISO-8601
// text and shown in US Eastern time (America/New_York from the system's time zone data),
// whatever zone the computer is set to. Reading a stored time back repairs older records whose
// Eastern wall-clock time was written with a UTC label.
//
// The zone abbreviation comes from the offset in force (EST, EDT), not from the zone data's
// name, which differs between systems.
class InspectionDateTime {
public:
    InspectionDateTime() = delete;

    // An instant to the microsecond.
    using Instant = std::chrono::sys_time<std::chrono::microseconds>;

    struct Eastern {
        Instant instant;
        int year = 0;
        int month = 0;
        int day = 0;
        int hour = 0;
        int minute = 0;
        int second = 0;
        int millisecond = 0;
        int microsecond = 0;
        std::chrono::seconds offset{0};
        QString abbreviation; // "EST" or "EDT"
    };

    // A date-time text as read: its fields as written and, when it carries a designator ("Z",
    // "+02:00"), the offset it names.
    struct Parsed {
        int year = 0;
        int month = 0;
        int day = 0;
        qint64 microsOfDay = 0;
        std::optional<int> offsetSeconds;
    };

    static Instant instant(const QDateTime& dateTime);
    // UTC, microseconds dropped.
    static QDateTime toDateTime(Instant instant);

    // "YYYY-MM-DDTHH:MM:SS.mmmZ", with three more digits when the microseconds are not zero.
    static QString toStorage(Instant instant);
    static QString toStorage(const QDateTime& dateTime) { return toStorage(instant(dateTime)); }

    // The inspection instant of a record: the payload's "inspectedAtUtc" when it names a zone,
    // else the stored column text, repaired when it is an Eastern time labelled UTC. Throws
    // AppError (format) for an unreadable stored text, AppError (state) when the time zone data
    // has no America/New_York.
    static Instant fromStored(const QJsonObject& payload, const QString& recordId, const QString& stored);
    // Whether fromStored() finds a time for the record (the zone data aside), without working it
    // out: for counts over many records.
    static bool readable(const QJsonObject& payload, const QString& stored);

    static Eastern toEastern(Instant instant);
    static Eastern toEastern(const Eastern& eastern) { return toEastern(eastern.instant); }
    // "9:05 AM EST".
    static QString formatEasternTime(Instant instant);

    // An ISO-8601 date, optionally with a time after "T" or a space (fraction down to the
    // microsecond) and a designator. None for any other text.
    static std::optional<Parsed> parse(const QString& text);
};
