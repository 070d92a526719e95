#pragma once

#include <QColor>
#include <QDate>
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

// A stored boolean counts only when it is true.
bool isTrue(const QJsonObject& row, const QString& column);

} // namespace ParkingRules
