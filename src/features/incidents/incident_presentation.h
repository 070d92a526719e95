#pragma once

#include "core/incidents/incident_report.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>

class AppStrings;

// How the incident screens write a report's parts.
namespace IncidentPresentation {

// Month, day and year without leading zeros: "3/7/2026".
QString dateText(const QDateTime& time);
// Hour and minute in the time-of-day form of the language ("8:05 AM", "8:05").
QString timeText(const QDateTime& time, const AppStrings& strings);
// "<date> • <time>".
QString whenText(const QDateTime& time, const AppStrings& strings);
// A stored incident type or status as the language of the strings names it; others (a type
// another copy stored) as stored.
QString termShown(const QString& stored, const AppStrings& strings);
// "closed", "review" or "open": which of the three status colours a status takes.
QString statusKind(const QString& status);
// The attachment's file name: the last segment, backslashes read as separators.
QString attachmentName(const QString& entry);
bool isPdf(const QString& entry);
// The sentence of a report the cloud refused for good: its type, when it happened (two reports
// of one type are told apart by the time) and the reason.
QString notSharedSentence(const IncidentReport& report, const QString& reason, const AppStrings& strings);

// The report as a QML map (its JSON keys) and back.
QVariantMap toMap(const IncidentReport& report);
IncidentReport fromMap(const QVariantMap& map);

} // namespace IncidentPresentation
