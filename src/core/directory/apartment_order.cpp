/*
 * Orders apartment numbers and floors by the ASCII digits they start with, and derives a floor's
 * label from an apartment number. The number comparison falls back to text when the digits do not
 * decide, while the floor comparison relies on the exact label that apartmentFloor() builds.
 */
#include "core/directory/apartment_order.h"

#include <algorithm>
#include <optional>

namespace {

QStringView leadingDigits(QStringView text)
{
    qsizetype n = 0;
    while (n < text.size() && text[n] >= u'0' && text[n] <= u'9')
        ++n;
    return text.first(n);
}

std::optional<qint64> leadingNumber(const QString& text)
{
    // Digits beyond the 64-bit range, such as a run of twenty nines, give no number, just as a
    // missing run does.
    const QStringView digits = leadingDigits(text);
    if (digits.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

int compareUnits(const QString& a, const QString& b)
{
    const auto ua = QStringView(a);
    const auto ub = QStringView(b);
    const auto n = std::min(ua.size(), ub.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (ua[i] != ub[i])
            return ua[i].unicode() < ub[i].unicode() ? -1 : 1;
    }
    return ua.size() == ub.size() ? 0 : (ua.size() < ub.size() ? -1 : 1);
}

} // namespace

int compareApartmentNumbers(const QString& a, const QString& b)
{
    const auto na = leadingNumber(a);
    const auto nb = leadingNumber(b);
    if (na && nb && *na != *nb)
        return *na < *nb ? -1 : 1;
    // Equal values also end here: 010 and 10 are both 10, and the text puts 010 first because '0'
    // is below '1'.
    return compareUnits(a.toLower(), b.toLower());
}

QString apartmentFloor(const QString& apartmentNumber)
{
    const QString trimmed = apartmentNumber.trimmed();
    // A view into trimmed, which must stay alive as long as digits is used.
    QStringView digits = leadingDigits(trimmed);
    if (digits.isEmpty())
        return OtherFloor;
    // 0012 keeps "00" and becomes Floor 0; 105 keeps "1" and becomes Floor 1.
    digits = digits.size() <= 2 ? digits.first(1) : digits.first(digits.size() - 2);
    bool ok = false;
    const qint64 floor = digits.toLongLong(&ok);
    if (!ok)
        return OtherFloor;
    return QStringLiteral("Floor ") + QString::number(floor);
}

int compareApartmentFloors(const QString& a, const QString& b)
{
    if (a == b)
        return 0;
    if (a == OtherFloor)
        return 1;
    if (b == OtherFloor)
        return -1;
    // Skips the six characters of "Floor ", so the label and this offset must change together.
    // "Floor 12" gives 12 and sorts after "Floor 2".
    const qint64 fa = QStringView(a).mid(6).toLongLong();
    const qint64 fb = QStringView(b).mid(6).toLongLong();
    return fa == fb ? 0 : (fa < fb ? -1 : 1);
}
