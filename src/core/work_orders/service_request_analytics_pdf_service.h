#pragma once

#include "core/directory/property_settings.h"
#include "core/localization/app_strings.h"
#include "core/work_orders/work_order.h"

#include <QByteArray>
#include <QColor>
#include <QDate>
#include <QImage>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// The service request analytics report: the organization's letterhead, the headline figures,
// the requests per category and the most repeated request types as bar tables, and the average
// time to complete, on as many US Letter pages as it needs. Keeps no state between calls.
class ServiceRequestAnalyticsPdfService {
public:
    ServiceRequestAnalyticsPdfService() = delete;

    static inline const QString Subject = QStringLiteral("Service Request Analytics");
    // Width of the bar of a table's largest count, in points.
    static constexpr double FullBarPoints = 240;

    // What the letterhead prints, after the fallbacks for empty settings.
    struct Letterhead {
        QString companyLine;  // "Vantorel" when the name is empty
        QString buildingLine; // "Property" when the name is empty
        QString addressLine;  // "" when the address is blank: no line is printed
        std::optional<QImage> logo;
    };

    // Reads the property settings, then lays out and saves the document, in the language in use, off the
    // caller's thread. Fails with the settings' or the writer's error.
    static QCoro::Task<QByteArray> buildPdf(QList<WorkOrder> orders);
    // The document for given settings and generation date, in the language of the strings, drawn on the
    // calling thread. Categories and request types are named in that language too.
    static QByteArray render(const QList<WorkOrder>& orders, const Letterhead& letterhead,
                             const QDate& generated,
                             const AppStrings& strings = AppStrings(QLocale(QLocale::English)));

    static Letterhead letterheadFor(const PropertySettings& settings,
                                    const AppStrings& strings = AppStrings(QLocale(QLocale::English)));
    // The stored logo as an image; none when the text is blank, not base64 or no picture.
    static std::optional<QImage> logo(const QString& base64);
    // "0m", "45m", "2h", "1d 5m", "1d 2h 3m": whole minutes, seconds dropped; "0m" below zero.
    static QString durationText(qint64 ms);
    static double barWidth(int count, int largest);
    static QColor metricBackground(const QColor& accent);
    static QColor metricBorder(const QColor& accent);
};
