/*
 * Answers what parking screens and the report need to know about rows already read: which document
 * counts, whether it has expired, what colour a vehicle gets and what a stored file is called. For
 * a document, latestDoc picks the row, docStatus judges it against a day, and statusLabel and
 * statusColor turn that verdict into text and colour. Row lookups share one scan in which the
 * first match wins, so the order of the rows passed in matters. Nothing here reads from or writes
 * to the backend; only constant lists and a pattern outlive a call.
 */
#include "core/parking/parking_rules.h"

#include "core/localization/app_strings.h"
#include "core/store/json_text.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>

#include <cmath>

namespace ParkingRules {

// Each label is a pointer to an AppStrings method rather than finished text, so the list can be
// built once and still serve a language chosen later.
const QList<DocumentType>& documentTypes()
{
    static const QList<DocumentType> types{
        {QStringLiteral("driver_license"), &AppStrings::parkDocDriverLicense},
        {QStringLiteral("registration"), &AppStrings::parkDocRegistration},
        {QStringLiteral("insurance"), &AppStrings::parkDocInsurance},
    };
    return types;
}

// Names are matched exactly, case included: "black" is not found and counts as unknown. "Other" is
// an entry with its own swatch, not the fallback for unknown names.
const QList<VehicleColor>& vehicleColors()
{
    static const QList<VehicleColor> colors{
        {QStringLiteral("Black"), QColor(0x25, 0x2A, 0x31), &AppStrings::parkColorBlack},
        {QStringLiteral("White"), QColor(0xF4, 0xF6, 0xF8), &AppStrings::parkColorWhite},
        {QStringLiteral("Silver"), QColor(0xAE, 0xB8, 0xC2), &AppStrings::parkColorSilver},
        {QStringLiteral("Gray"), QColor(0x62, 0x6D, 0x78), &AppStrings::parkColorGray},
        {QStringLiteral("Red"), QColor(0xC7, 0x39, 0x3F), &AppStrings::parkColorRed},
        {QStringLiteral("Blue"), QColor(0x24, 0x74, 0xC8), &AppStrings::parkColorBlue},
        {QStringLiteral("Green"), QColor(0x32, 0x84, 0x5B), &AppStrings::parkColorGreen},
        {QStringLiteral("Tan"), QColor(0xB9, 0x9A, 0x68), &AppStrings::parkColorTan},
        {QStringLiteral("Other"), QColor(0x80, 0x56, 0xB3), &AppStrings::unitTypeOther},
    };
    return colors;
}

QColor swatchOf(const QString& colorName)
{
    for (const VehicleColor& c : vehicleColors()) {
        if (c.name == colorName)
            return c.swatch;
    }
    return UnknownVehicleColor;
}

bool isVehicleColor(const QString& colorName)
{
    for (const VehicleColor& c : vehicleColors()) {
        if (c.name == colorName)
            return true;
    }
    return false;
}

QString vehicleColorShown(const QString& colorName, const AppStrings& strings)
{
    for (const VehicleColor& c : vehicleColors()) {
        // Calls the entry's label method on the texts passed in, so the caller decides the
        // language.
        if (c.name == colorName)
            return (strings.*c.label)();
    }
    return colorName;
}

DocStatus docStatus(const std::optional<QJsonObject>& document, const QDate& today)
{
    if (!document)
        return DocStatus::Missing;
    const QString expires = jsonText(document->value(QStringLiteral("expires_on")));
    if (expires.isEmpty())
        return DocStatus::MissingExpiry;
    // Comparing text works because both sides are zero-padded, largest unit first, so text order
    // is date order. On 2027-03-02 an expiry of "2027-03-01" sorts lower and is Expired, while
    // "2027-03-02" is equal and stays Current.
    return expires < dateOnly(today) ? DocStatus::Expired : DocStatus::Current;
}

QString statusLabel(DocStatus status)
{
    const AppStrings s = stringsOf();
    switch (status) {
    case DocStatus::Missing:
        return s.parkDocMissing();
    case DocStatus::MissingExpiry:
        return s.parkDocMissingExpiry();
    case DocStatus::Expired:
        return s.parkDocExpired();
    case DocStatus::Current:
        // Current leaves the switch for the return below, which gives the function a result on
        // every path.
        break;
    }
    return s.parkDocCurrent();
}

QColor statusColor(DocStatus status)
{
    switch (status) {
    case DocStatus::Current:
        return AvailableColor;
    case DocStatus::Expired:
        return AlertColor;
    case DocStatus::Missing:
    case DocStatus::MissingExpiry:
        break;
    }
    return AttentionColor;
}

QString extension(const QString& fileName, const QString& fallback)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // "scan.PDF" passes and becomes "pdf"; "scan" has no dot and "scan." has nothing after it, so
    // both give the fallback. The fallback is returned as given, without a check against the known
    // list.
    if (dot < 0 || dot == fileName.size() - 1)
        return fallback;
    const QString ext = fileName.mid(dot + 1).toLower();
    static const QStringList known{QStringLiteral("pdf"), QStringLiteral("png"), QStringLiteral("jpg"),
                                   QStringLiteral("jpeg")};
    return known.contains(ext) ? ext : fallback;
}

QString mime(const QString& extension)
{
    return extension == QLatin1String("jpg") || extension == QLatin1String("jpeg")
               ? QStringLiteral("image/jpeg")
               : QStringLiteral("image/png");
}

QString documentContentType(const QString& extension)
{
    return extension == QLatin1String("pdf") ? QStringLiteral("application/pdf") : mime(extension);
}

// The padding is what docStatus relies on: without it "2027-3-1" would sort after "2027-12-01".
QString dateOnly(const QDate& date)
{
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QString documentPath(const QString& organizationId, const QString& buildingId, const QString& assignmentId,
                     const QString& typeKey, qint64 epochMs, const QString& extension)
{
    return QStringList{organizationId, buildingId, assignmentId,
                       typeKey + QLatin1Char('-') + QString::number(epochMs) + QLatin1Char('.') + extension}
        .join(u'/');
}

QString photoName(const QString& typeKey, qint64 epochMs)
{
    return typeKey + QLatin1Char('_') + QString::number(epochMs) + QStringLiteral(".jpg");
}

QString suggestedName(const QString& storedFileName)
{
    // Both separators: a name written on another system may carry either.
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    // The split keeps empty parts, so there is always a last one: "a/b\c.pdf" gives "c.pdf", and
    // "a/b/" gives "", which falls to the default name below.
    const QString name = storedFileName.split(separators).last().trimmed();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("vehicle_document.pdf");
    return name;
}

namespace {

// The shared scan behind rowById, assignmentOf and latestDoc. A null typeKey, the default, means
// the type is not looked at; an empty but non-null one still filters, hence isNull rather than
// isEmpty.
std::optional<QJsonObject> parkingFirstRow(const QJsonArray& rows, const QString& column,
                                           const QString& value, const QString& typeKey = {})
{
    for (const QJsonValue& v : rows) {
        const QJsonObject row = v.toObject();
        if (jsonText(row.value(column)) == value &&
            (typeKey.isNull() || jsonText(row.value(QStringLiteral("document_type"))) == typeKey))
            return row;
    }
    return std::nullopt;
}

} // namespace

std::optional<QJsonObject> rowById(const QJsonArray& rows, const QString& id)
{
    return parkingFirstRow(rows, QStringLiteral("id"), id);
}

std::optional<QJsonObject> assignmentOf(const QJsonArray& assignments, const QString& spaceId)
{
    return parkingFirstRow(assignments, QStringLiteral("parking_space_id"), spaceId);
}

std::optional<QJsonObject> latestDoc(const QJsonArray& documents, const QString& assignmentId,
                                     const QString& typeKey)
{
    return parkingFirstRow(documents, QStringLiteral("assignment_id"), assignmentId, typeKey);
}

QString apartmentNumber(const QJsonArray& apartments, const QJsonValue& apartmentId)
{
    const QString id = jsonText(apartmentId);
    // Stops before the lookup, so an empty id is never compared with the rows.
    if (id.isEmpty())
        return {};
    const auto row = rowById(apartments, id);
    return row ? jsonText(row->value(QStringLiteral("apartment_number"))) : QString();
}

bool isTrue(const QJsonObject& row, const QString& column)
{
    // Text such as "true" or the number 1 is not a JSON boolean and gives false.
    return row.value(column).toBool(false);
}

QString planPath(const QString& organizationId, const QString& buildingId, qint64 epochMs,
                 const QString& extension)
{
    return QStringList{organizationId, buildingId,
                       QStringLiteral("garage-plan-") + QString::number(epochMs) + QLatin1Char('.') +
                           extension}
        .join(u'/');
}

std::optional<double> planFraction(const QJsonObject& space, const QString& column)
{
    const QJsonValue v = space.value(column);
    // Zero is a real position on the plan's edge, so a missing value must stay distinct from it.
    // The range is not checked here.
    if (!v.isDouble())
        return std::nullopt;
    return v.toDouble();
}

std::optional<double> planAspectRatio(const QByteArray& bytes)
{
    QBuffer buffer;
    // The data must be set before opening, since QBuffer ignores setData while open. The buffer
    // must also outlive the reader, which only points to it.
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QImage first = reader.read();
    if (first.isNull() || first.height() <= 0)
        return std::nullopt;
    // Converted before dividing, because whole-number division would turn 1600 by 900 into 1
    // instead of about 1.78.
    return double(first.width()) / double(first.height());
}

QColor planSwatchOf(const QString& colorName)
{
    // Asks isVehicleColor first because swatchOf answers an unknown name with its own grey, which
    // differs from the plan's.
    return isVehicleColor(colorName) ? swatchOf(colorName) : PlanUnknownVehicleColor;
}

double relativeLuminance(const QColor& color)
{
    // Undoes the sRGB curve, so the weights below apply to linear light; the channels come in as 0
    // to 1.
    const auto channel = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
           0.0722 * channel(color.blueF());
}

bool wantsDarkIcon(const QColor& color)
{
    // Of the listed swatches only White passes, at about 0.92; Silver, the next lightest, reaches
    // about 0.47 and gets a white icon.
    return relativeLuminance(color) > 0.62;
}

} // namespace ParkingRules
