#pragma once

#include "core/directory/property_settings.h"
#include "core/inspections/property_inspection_record.h"
#include "core/localization/app_strings.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// What one common-area inspection report shows, read from the record, the property settings
// and the photo files.
struct PropertyInspectionReport {
    struct Finding {
        QString area;
        QString name;
        QString status; // "" when the item has none
        QString notes;
    };
    struct Photo {
        QString area;
        QString item;
        QString path;
        QImage image;       // read when the document is drawn
        QString unreadable; // why the file could not be read then; named in the photo's place
    };

    PropertyInspectionRecord record;
    PropertySettings settings;
    std::optional<QImage> logo;
    QString reportNumber;
    QString dateText;
    QString timeText;
    int satisfactory = 0; // "Satisfactory" or no status
    int issues = 0;
    int notApplicable = 0;
    QList<Finding> findings; // areas in catalogue order, items in their order
    QList<Finding> issueFindings;
    QList<Photo> photos; // entries naming an existing file
    // The language of the document's own texts; the record's stored words are shown in it too.
    AppStrings strings{QLocale(QLocale::English)};

    // The photos as they print, read from their files and reduced to the printed size. Throws
    // AppError when a file cannot be read or holds no picture.
    void loadPhotos();
};

// The common-area inspection report: fixed US Letter pages under the property's letterhead
// and above a "Page n" footer: an overview with the details, the counts and the first
// findings, further findings pages, the items with issues, photo pages and a completion page
// with signature lines. Each kind of page takes a fixed number of entries; content taller than
// its page goes on to a further page of the same kind (its heading repeated), never over the
// footer. Keeps no state: every build reads the property settings again.
class PropertyInspectionPdfService {
public:
    static inline const QString ReportNumberPrefix = QStringLiteral("PIR-");
    static inline const QString Subject = QStringLiteral("Common Area Property Inspection");
    static constexpr int OverviewFindings = 10;
    static constexpr int FindingsPerPage = 16;
    static constexpr int IssuesPerPage = 12;
    static constexpr int PhotosPerPage = 4;

    // The PDF file's bytes. Drawing runs on a worker; throws AppError when a photo file that
    // exists cannot be read as a picture, or an area is no list or an item no map.
    static QCoro::Task<QByteArray> buildPdf(PropertyInspectionRecord record);

    // "PIR-<Eastern yyyyMMdd>-<the identifier's digits>".
    static QString reportNumber(const PropertyInspectionRecord& record);
    // The number in two digits at least: 7 gives "07".
    static QString two(int number);
    // "3/7/2025": the Eastern calendar date without leading zeros.
    static QString dateText(InspectionDateTime::Instant instant);
    // The report's content; photos are listed, not read.
    static PropertyInspectionReport content(const PropertyInspectionRecord& record,
                                            const PropertySettings& settings);
    // The document of a report whose photos are loaded.
    static QByteArray writePdf(const PropertyInspectionReport& report);
};
