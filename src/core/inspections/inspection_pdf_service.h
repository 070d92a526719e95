#pragma once

#include "core/directory/property_settings.h"
#include "core/inspections/inspection_record.h"
#include "core/localization/app_strings.h"
#include "platform/print/document_printer.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class PdfFlow;

// What one apartment inspection report shows, read from the record, the property settings
// and the photo files.
struct InspectionReport {
    struct Finding {
        QString section; // "OTHER" when the item has none
        QString item;
        QString status; // "Not completed" when the item has none
        QString description;
        QString actionRequired;
        QString priority;
        int photoCount = 0; // photo entries naming an existing file
    };
    struct Photo {
        QString section;
        QString item;
        QString path;
        QImage image;       // read when the document is drawn
        QString unreadable; // why the file could not be read then; named in the photo's place
    };

    InspectionRecord record;
    PropertySettings settings;
    std::optional<QImage> logo;
    QString reportNumber;
    QString dateText;
    QString timeText;
    QList<Finding> findings; // grouped by section, sections in order of first appearance
    QList<Photo> photos;
    // The language of the document's own texts; the record's stored words are shown in it too.
    AppStrings strings{QLocale(QLocale::English)};

    QList<Finding> defects() const;
    // The photos as they print, read from their files and reduced to the printed size. Throws
    // AppError when a file cannot be read or holds no picture.
    void loadPhotos();
};

// The apartment inspection report: a US Letter PDF with the property's letterhead, the
// inspection's details in US Eastern time, its stored counts, every checklist item by section,
// a defect register, a photo appendix in runs of eight and an acknowledgment block. Keeps no
// state: every build reads the property settings again.
class InspectionPdfService {
public:
    static inline const QString ReportNumberPrefix = QStringLiteral("VTL-");
    static inline const QString Author = QStringLiteral("Korvalinde");
    static inline const QString Subject = QStringLiteral("Residential Property Inspection");

    // The PDF file's bytes, in the language in use. Drawing runs on a worker; throws AppError when a photo
    // file that exists cannot be read as a picture, or the items are no map.
    static QCoro::Task<QByteArray> buildPdf(InspectionRecord record);
    // The same pages as a print job named "Document".
    static QCoro::Task<PrintJob> printJob(InspectionRecord record);

    // "VTL-<Eastern year>-<apartment>-<last 8 letters and digits of the identifier>".
    static QString reportNumber(const InspectionRecord& record);
    // "3/7/2025": the Eastern calendar date without leading zeros.
    static QString dateText(InspectionDateTime::Instant instant);
    // The report's content; photos are listed, not read.
    static InspectionReport content(const InspectionRecord& record, const PropertySettings& settings);
    // The document of a report whose photos are loaded.
    static void compose(const InspectionReport& report, PdfFlow& flow);
    static QByteArray writePdf(const InspectionReport& report);
};
