#pragma once

#include <QDate>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

class AppStrings;

// How the dashboard's activity cards word their cloud rows.

// "2026-03-07": year (four digits), month and day (two), from the date's own fields.
QString activityDateString(const QDate& date);
// "3/7/2026": month, day and year without leading zeros.
QString activityDateText(const QDate& date);
// A stored date (or date and time) as activityDateText; the text unchanged when it does not parse.
QString activityFormatDate(const QString& text);
// A date as stored; none when it does not parse.
std::optional<QDate> activityParseDate(const QString& text);
// The trimmed full_name of a joined profile; none when the value is no object or the name blank.
std::optional<QString> activityProfileName(const QJsonValue& profile);
// A cloud time in local time: the localized medium date and " at " the time of day ("Sat, Mar 7
// at 3:05 PM"); empty when the text does not parse.
QString activityTimestamp(const QString& isoText, const AppStrings& strings);

// The sentence of an audit event: its action (empty when missing), its metadata (an object, else
// taken as empty) and the name of the member acted upon (none: "a company member"), in the
// language of `strings`. An action this build does not know reads as its own words.
QString auditActivitySentence(const QString& action, const QJsonValue& metadata,
                              const std::optional<QString>& targetName, const AppStrings& strings);
