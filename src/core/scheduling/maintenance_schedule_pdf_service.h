#pragma once

#include "core/directory/property_settings.h"

#include <QByteArray>
#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <optional>

// The weekly staff schedule as a printable document: one US Letter landscape page per work group
// ("Maintenance" first, every position but "Concierge"; then "Concierge"), each with the
// property's letterhead, a colour legend and a 24-hour timeline of the seven days on which every
// working entry is a box placed by its times, overlapping ones side by side in lanes. Unlike the
// board, an entry is drawn on its own date only, up to midnight when it runs past it. Every page
// has a fixed height, so a busy day narrows its lanes rather than running on to a second page.
// Keeps no state: every build reads the property settings again.
class MaintenanceSchedulePdfService {
public:
    using Row = QVariantMap;

    static inline const QString Title = QStringLiteral("Maintenance Staff Weekly Schedule");
    static inline const QString Subject = QStringLiteral("Weekly staffing schedule");
    static inline const QString DefaultCompany = QStringLiteral("Vantorel");
    static inline const QString DefaultBuilding = QStringLiteral("Property");

    // Points.
    static constexpr double PageWidth = 792;
    static constexpr double PageHeight = 612;
    static constexpr double MarginLeft = 18;
    static constexpr double MarginTop = 16;
    static constexpr double MarginRight = 18;
    static constexpr double MarginBottom = 18;
    static constexpr double TimeColumnWidth = 38;
    static constexpr double DayWidth = (PageWidth - MarginLeft - MarginRight - TimeColumnWidth) / 7;
    static constexpr double HeaderHeight = 28;
    static constexpr double HourHeight = 18;
    static constexpr double BodyHeight = 24 * HourHeight;
    static constexpr double PointsPerMinute = 0.3;
    static constexpr double MinimumBoxHeight = 10;

    // One box of a day panel: the entry with its person's "_name", "_position" and "_colorHex",
    // its start and end minute (end at most 1,440) and its lane from 0.
    struct PdfItem {
        Row entry;
        int start = 0;
        int end = 0;
        int lane = 0;
    };

    // The document of the week: the entries as the page loaded them, its staff rows in their
    // order and the local midnight of the Monday. Drawing runs on a worker.
    static QCoro::Task<QByteArray> buildPdf(QList<Row> entries, QList<Row> staff, QDateTime weekStart);

    // What one build prints, read from the settings: company ("Vantorel" when blank), building
    // ("Property" when blank), address and logo.
    struct Letterhead {
        QString company;
        QString building;
        QString address;
        std::optional<QImage> logo;
        QDate generated;
    };
    static Letterhead letterhead(const PropertySettings& settings, const QDate& generated);
    static QByteArray writePdf(const Letterhead& head, const QList<Row>& entries, const QList<Row>& staff,
                               const QDate& weekStart);

    // The day's boxes of the group's staff rows, in staff order then entry order, "Day Off" left
    // out, each in the first lane where it overlaps nothing.
    static QList<PdfItem> dayItems(const QDate& day, const QList<Row>& staff, const QList<Row>& entries);
    // The box inside the day's body (its top-left corner at 0, 0), for that lane width.
    static QRectF boxRect(const PdfItem& item, double laneWidth);
    // The fill of an entry's box: the type's own colour for "Vacation", "Sick", "On Call" and
    // "Overtime"; else the person's colour when it is "#" and six hexadecimal digits; else the
    // position's; else #CFD8DC.
    static QColor color(const QString& position, const QString& type, const QString& colorHex);
    // "roster:" + roster_staff_id when not empty, else "user:" + staff_user_id.
    static QString keyForSchedule(const Row& entry);
    // hour × 60 + minute of the text's first five characters ("HH:MM"), without range checks;
    // none when missing, shorter or not two integers.
    static std::optional<int> minutes(const QVariant& time);
    // The first five characters, or "--:--".
    static QString timeText(const QVariant& time);
    // 12a, 1a … 11a, 12p, 1p … 11p.
    static QString hourLabel(int hour);
    // 3/3/2025.
    static QString dateText(const QDate& date);
};
