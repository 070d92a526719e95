#pragma once

#include "core/directory/property_settings.h"
#include "core/directory/property_settings_service.h"
#include "core/inspections/inspection_date_time.h"
#include "core/pdf/pdf_fonts.h"
#include "core/pdf/pdf_images.h"
#include "platform/run_on_worker.h"

#include <QJsonObject>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

// What the apartment and the common-area inspection reports read and prepare alike: the photo
// files an item names, the report's heading (letterhead settings, number, Eastern date and
// time) and the road from the record to a document drawn on a worker.
namespace InspectionReportSupport {

// The entries of an item's "photos" list that name a file on this computer: cloud-only entries,
// blanks and files since removed do not print.
QStringList localPhotoFiles(const QJsonObject& item);

// "3/7/2025": the Eastern calendar date without leading zeros.
QString dateText(InspectionDateTime::Instant instant);

// Fills the fields both reports head their pages with.
template <typename Report, typename Record>
void setHeading(Report& report, const Record& record, const PropertySettings& settings, const QString& number)
{
    report.record = record;
    report.settings = settings;
    report.logo = PdfImages::decodeBase64(settings.logoBase64);
    report.reportNumber = number;
    report.dateText = dateText(record.inspectedAt);
    report.timeText = InspectionDateTime::formatEasternTime(record.inspectedAt);
}

// Reads the photos' files into their images, reduced to the printed size, in order.
template <typename Photo> void loadPhotos(QList<Photo>& photos, QSizeF printed)
{
    QStringList paths;
    for (const Photo& photo : photos)
        paths.append(photo.path);
    const QList<PdfImages::Printable> images = PdfImages::loadAllForPrint(paths, printed);
    for (qsizetype i = 0; i < photos.size(); ++i) {
        photos[i].image = images[i].image;
        photos[i].unreadable = images[i].unreadable;
    }
}

// Reads the property settings again, makes the report's content from them, then on a worker
// loads its photos and hands it to `work`; the result of `work` on the caller's thread.
template <typename Report, typename Result>
QCoro::Task<Result> onWorker(std::function<Report(const PropertySettings&)> content,
                             std::function<Result(std::shared_ptr<Report>)> work)
{
    PropertySettingsService settingsService;
    const PropertySettings settings = co_await settingsService.load();
    // In place before the worker draws with it: the application registered it at start-up.
    PdfFonts::ensureLoaded();
    auto report = std::make_shared<Report>(content(settings));
    std::function<Result()> job = [report, work] {
        report->loadPhotos();
        return work(report);
    };
    co_return co_await runOnWorker<Result>(std::move(job));
}

} // namespace InspectionReportSupport
