#pragma once

#include <QByteArray>
#include <QColor>
#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

class AppStrings;

// The parking garage's fixed vocabulary and the rules every parking screen and document shares:
// the document types and their status, the vehicle colours, the status colours, and the names,
// types and paths of the files kept in the private parking bucket.
namespace ParkingRules {

inline const QString Bucket = QStringLiteral("parking-private");

struct DocumentType {
    QString key;
    QString (AppStrings::*label)() const;
};
// In the order of the document rows on a space card.
const QList<DocumentType>& documentTypes();

struct VehicleColor {
    QString name; // stored in English in every language
    QColor swatch;
    QString (AppStrings::*label)() const;
};
// In the order of the colour choice.
const QList<VehicleColor>& vehicleColors();
// The swatch of a colour name; the neutral grey for "" or any name not in the list.
QColor swatchOf(const QString& colorName);
bool isVehicleColor(const QString& colorName);
// A stored colour name in the given texts' language; a name not in the list as stored.
QString vehicleColorShown(const QString& colorName, const AppStrings& strings);

inline const QColor AvailableColor = QColor(0x00, 0xA8, 0x96);
inline const QColor CurrentColor = QColor(0x14, 0x6C, 0xBE);
inline const QColor AttentionColor = QColor(0xF0, 0x8A, 0x24);
inline const QColor AlertColor = QColor(0xD6, 0x45, 0x50);
inline const QColor AccessibleColor = QColor(0x6C, 0x63, 0xFF);
inline const QColor UnknownVehicleColor = QColor(0x64, 0x74, 0x8B);

enum class DocStatus { Missing, MissingExpiry, Expired, Current };
// A document row's status on the local day `today`: none is missing; an empty expiry is missing
// its expiry; otherwise the expiry text against today's "yyyy-MM-dd" (a document expiring today
// is current).
DocStatus docStatus(const std::optional<QJsonObject>& document, const QDate& today);
// "Missing", "Missing expiry", "Expired", "Current", in the language in use.
QString statusLabel(DocStatus status);
QColor statusColor(DocStatus status);

// The file's extension when it is pdf, png, jpg or jpeg (any case, given in lower case), else
// the fallback: also for a name without a dot or ending in one.
QString extension(const QString& fileName, const QString& fallback);
// The picture type of an extension: JPEG for jpg and jpeg, else PNG.
QString mime(const QString& extension);
// The type an uploaded document is stored with: PDF for pdf, else its picture type.
QString documentContentType(const QString& extension);
// "2027-03-01": year padded to four digits, month and day to two.
QString dateOnly(const QDate& date);
// "<org>/<building>/<assignment>/<type>-<ms>.<ext>".
QString documentPath(const QString& organizationId, const QString& buildingId, const QString& assignmentId,
                     const QString& typeKey, qint64 epochMs, const QString& extension);
// "<type>_<ms>.jpg", the name of a photographed document.
QString photoName(const QString& typeKey, qint64 epochMs);
// The name a download suggests: the stored file name without any folder part, or
// "vehicle_document.pdf" when nothing is left.
QString suggestedName(const QString& storedFileName);

// Lookups on the rows a page read. The first row whose `id` is `id`.
std::optional<QJsonObject> rowById(const QJsonArray& rows, const QString& id);
// The space's active assignment: the first of the assignments naming the space; none when it is
// available.
std::optional<QJsonObject> assignmentOf(const QJsonArray& assignments, const QString& spaceId);
// The newest document of an assignment and a type: the first such row, documents being read
// newest upload first.
std::optional<QJsonObject> latestDoc(const QJsonArray& documents, const QString& assignmentId,
                                     const QString& typeKey);
// The apartment's number as text; "" when it is not among the apartments or has none.
QString apartmentNumber(const QJsonArray& apartments, const QJsonValue& apartmentId);

// A stored boolean counts only when it is true.
bool isTrue(const QJsonObject& row, const QString& column);

// "<org>/<building>/garage-plan-<ms>.<ext>": a new name for every drawing, so an earlier one
// is never overwritten.
QString planPath(const QString& organizationId, const QString& buildingId, qint64 epochMs,
                 const QString& extension);
// A stored plan fraction: a number, else none (null, missing or text).
std::optional<double> planFraction(const QJsonObject& space, const QString& column);
// The drawing's width over its height, from its first frame; none when it does not decode.
std::optional<double> planAspectRatio(const QByteArray& bytes);

// The plan's own colours: the canvas behind the drawing and a vehicle of no known colour.
inline const QColor PlanFillColor = QColor(0xE9, 0xEF, 0xF6);
inline const QColor PlanUnknownVehicleColor = QColor(0x7C, 0x87, 0x93);
inline const QColor PlanDarkIconColor = QColor(0x13, 0x24, 0x3A);
// The swatch of a vehicle on the plan: the colour's, else the plan's grey.
QColor planSwatchOf(const QString& colorName);
// Relative luminance as accessibility guidelines define it (0 black, 1 white).
double relativeLuminance(const QColor& color);
// Whether an icon on this colour is drawn dark rather than white.
bool wantsDarkIcon(const QColor& color);

} // namespace ParkingRules
