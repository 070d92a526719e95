/*
 * Picks the photo entries of an inspection item that exist as files here, and formats an instant
 * as the Eastern calendar date.
 */
#include "core/inspections/inspection_report_support.h"

#include "core/store/json_text.h"

#include <QFileInfo>
#include <QJsonArray>

namespace InspectionReportSupport {

QStringList localPhotoFiles(const QJsonObject& item)
{
    QStringList files;
    const QJsonValue photos = item.value(QStringLiteral("photos"));
    // A missing "photos" or one of another type means no photos, not an error.
    if (!photos.isArray())
        return files;
    for (const QJsonValue& value : photos.toArray()) {
        const QString entry = jsonText(value);
        // isFile() also turns down folders.
        if (!entry.isEmpty() && QFileInfo(entry).isFile())
            files.append(entry);
    }
    return files;
}

QString dateText(InspectionDateTime::Instant instant)
{
    const InspectionDateTime::Eastern eastern = InspectionDateTime::toEastern(instant);
    return QStringLiteral("%1/%2/%3").arg(eastern.month).arg(eastern.day).arg(eastern.year);
}

} // namespace InspectionReportSupport
