#pragma once

#include "core/directory/property_settings.h"
#include "core/localization/app_strings.h"

#include <QByteArray>
#include <QDate>
#include <QImage>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <optional>

class PdfFlow;

// What one porter's weekly plan prints: the letterhead's names, the porter, and the placements
// by weekday (Monday first, earliest first; equal times in the order given).
struct PorterWeekPlan {
    QString companyName;
    QString propertyName;
    QString address;
    std::optional<QImage> logo;
    QString porterName;
    int porterNumber = 1;
    QList<QList<QVariantMap>> days; // seven: Monday to Sunday
    QDate printed;
    // The language the document's own texts are in.
    AppStrings strings{QLocale(QLocale::English)};

    // "<porter name> · Porter <n> Weekly Task Plan".
    QString title() const;
};

// The porter weekly task plan: a US Letter PDF of one porter's recurring placements, on the
// property's letterhead, in the language in use (task names and instructions print as typed).
// Keeps no state: every build reads the property settings again.
class PorterDailyTaskPdfService {
public:
    static inline const QString DefaultCompany = QStringLiteral("Korvalinde");

    // The document's bytes. A porter number outside 1 to 6 is an argument error before the
    // settings are read; drawing runs on a worker.
    static QCoro::Task<QByteArray> buildWeekPdf(QString porterName, int porterNumber,
                                                QList<QVariantMap> rows);

    // The plan of those rows under those settings, printed on that date.
    static PorterWeekPlan plan(const PropertySettings& settings, const QString& porterName, int porterNumber,
                               const QList<QVariantMap>& rows, const QDate& printed,
                               const AppStrings& strings);
    static void compose(const PorterWeekPlan& plan, PdfFlow& flow);
    static QByteArray writePdf(const PorterWeekPlan& plan);

    // Row readers: unreadable values fall back to weekday 0, minute 0, porter 1, no template.
    static int weekdayOf(const QVariantMap& row);
    static int minutesOf(const QVariantMap& row);
    static int porterOf(const QVariantMap& row);
    static std::optional<QVariantMap> templateOf(const QVariantMap& row);
    // The time of day in the language's form: "6:30 AM", "12:30 AM"; "6:30", "0:30".
    static QString timeText(int minuteOfDay, const AppStrings& strings);
    // "3/7/2026".
    static QString dateText(const QDate& date);
};
