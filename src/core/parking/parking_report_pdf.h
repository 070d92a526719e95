#pragma once

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonValue>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class AppStrings;

// What the parking report is drawn from: the rows the garage page has loaded, as read, and its
// plan. The report reads nothing else.
struct ParkingReportInput {
    QJsonArray buildings; // id, name
    std::optional<QString> selectedBuildingId;
    QJsonArray spaces;      // the building's active spaces, in the page's order
    QJsonArray assignments; // the building's active assignments
    QJsonArray apartments;
    QJsonArray residents;
    QJsonArray documents; // of the active assignments, newest upload first
    QByteArray planBytes; // the garage drawing, empty without one
    std::optional<double> planAspectRatio;
    QDateTime builtAt; // local time: the page's stamp, and the day documents are current on
};

// The parking garage report: an A4 portrait page with the counts and the garage plan, a car
// marker on every assigned space placed on it, then A4 landscape pages with the table of spaces
// and vehicles and the table of vehicle document status, flowing from page to page. Geometry in
// points. Keeps no state.
class ParkingReportPdf {
public:
    static constexpr double PageMargin = 28;
    // The width of an A4 page less two margins: the plan spans it unless that makes it too tall.
    static constexpr double PlanWidth = 539.2756;
    static constexpr double PlanMaxHeight = 650;
    static constexpr double MarkerWidth = 68;
    static constexpr double MarkerHeight = 36;
    static constexpr double TableMargin = 56.6929; // 2 cm
    static inline const QString Author = QStringLiteral("Vantorel");
    static inline const QString FileName = QStringLiteral("Parking_Garage_Report.pdf");

    // The document's bytes, drawn off the caller's thread in the language in use. Throws when the
    // plan cannot be decoded or the document cannot be drawn.
    static QCoro::Task<QByteArray> build(ParkingReportInput input);
    // The same on the calling thread.
    static QByteArray write(const ParkingReportInput& input, const AppStrings& strings);

    // The plan's box: the ratio (1 without one) held between 0.2 and 5, as wide as the text
    // unless that makes it taller than PlanMaxHeight.
    static QSizeF planBox(std::optional<double> aspectRatio);
    // A marker's place in a plan box of `box`, from its top-left corner: centred on the space's
    // point (fractions of the box) and pushed inwards to stay whole inside the box; as wide as the
    // box when the box is narrower than a marker.
    static QRectF markerRect(double planX, double planY, QSizeF box);
    // The colour a vehicle colour's name prints in; grey for "" or any other name.
    static QColor vehicleColor(const QString& colorName);
    // The value's text trimmed; "Not entered" when there is none or it is blank.
    static QString reportText(const QJsonValue& value, const AppStrings& strings);
    // "2027-03-01 12:05".
    static QString stamp(const QDateTime& at);
    // The selected building's name; "Building" when no building has its id.
    static QString buildingName(const ParkingReportInput& input, const AppStrings& strings);
};
