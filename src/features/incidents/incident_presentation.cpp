/*
 * Turns an incident report's stored values into the text and maps the incident screens show. The
 * form uses it to build the map it hands over on saving, and the list page reads that map back and
 * words its rows, details and notices here. Nothing is kept between calls except one fixed table
 * of terms.
 */
#include "features/incidents/incident_presentation.h"

#include "core/localization/app_strings.h"
#include "core/saas/data/organization_media_storage.h"

#include <QHash>
#include <QJsonObject>

namespace IncidentPresentation {

QString dateText(const QDateTime& time)
{
    return time.toString(QStringLiteral("M/d/yyyy"));
}

QString timeText(const QDateTime& time, const AppStrings& strings)
{
    return strings.timeOfDay(time.time());
}

QString whenText(const QDateTime& time, const AppStrings& strings)
{
    return dateText(time) + QStringLiteral(" • ") + timeText(time, strings);
}

QString termShown(const QString& stored, const AppStrings& strings)
{
    using Text = QString (AppStrings::*)() const;
    // Holds member pointers, not finished text, so the table is built once and still follows
    // whichever strings object each call passes. Types and statuses share it, so no stored type
    // may be spelled like a status.
    static const QHash<QString, Text> texts{
        {QStringLiteral("Resident / Safety Incident"), &AppStrings::incidentTypeResidentSafety},
        {QStringLiteral("Property Damage"), &AppStrings::incidentTypePropertyDamage},
        {QStringLiteral("Water Leak / Flood"), &AppStrings::incidentTypeWaterLeak},
        {QStringLiteral("Fire / Smoke"), &AppStrings::incidentTypeFireSmoke},
        {QStringLiteral("Security Incident"), &AppStrings::incidentTypeSecurity},
        {QStringLiteral("Noise / Disturbance"), &AppStrings::incidentTypeNoise},
        {QStringLiteral("Medical Emergency"), &AppStrings::incidentTypeMedical},
        {QStringLiteral("Other"), &AppStrings::unitTypeOther},
        {IncidentReport::Open, &AppStrings::incidentStatusOpen},
        {IncidentReport::UnderReview, &AppStrings::incidentStatusUnderReview},
        {IncidentReport::Closed, &AppStrings::incidentStatusClosed},
    };
    const auto text = texts.constFind(stored);
    return text == texts.constEnd() ? stored : (strings.*(*text))();
}

QString statusKind(const QString& status)
{
    if (status == IncidentReport::Closed)
        return QStringLiteral("closed");
    if (status == IncidentReport::UnderReview)
        return QStringLiteral("review");
    // A status that is neither closed nor under review, an unknown one included, counts as open.
    return QStringLiteral("open");
}

QString attachmentName(const QString& entry)
{
    return OrganizationMediaStorage::fileName(entry);
}

bool isPdf(const QString& entry)
{
    // Goes by the name alone, not the content: "Scan.PDF" passes.
    return attachmentName(entry).endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive);
}

QString notSharedSentence(const IncidentReport& report, const QString& reason, const AppStrings& strings)
{
    // A report with a blank type is named by its id, so the quotes are not left around nothing.
    const QString type = report.type.trimmed().isEmpty() ? report.id : termShown(report.type, strings);
    const QString name = QStringLiteral("\"%1\" (%2, %3)")
                             .arg(type, dateText(report.dateTime), timeText(report.dateTime, strings));
    // Both values go into one arg() call, so a "%2" typed inside a report's type is not taken for
    // a placeholder.
    return strings.incidentNotShared().arg(name, strings.failure(reason));
}

QVariantMap toMap(const IncidentReport& report)
{
    return report.toJson().toVariantMap();
}

IncidentReport fromMap(const QVariantMap& map)
{
    return IncidentReport::fromJson(QJsonObject::fromVariantMap(map));
}

} // namespace IncidentPresentation
