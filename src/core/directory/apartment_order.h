#pragma once

#include <QString>

// The one apartment order of the system: when both numbers start with a run of ASCII digits
// (nothing trimmed) that fits a 64-bit integer and the two values differ, the smaller first;
// otherwise the lower-cased texts by UTF-16 code unit, a prefix first.
// Examples: 2, 10, 101, 101A, 101b, 110; 010 before 10; 5, Lobby, PH1.
int compareApartmentNumbers(const QString& a, const QString& b);
inline bool apartmentLess(const QString& a, const QString& b)
{
    return compareApartmentNumbers(a, b) < 0;
}

// "Floor N" from the digits the trimmed number starts with (one or two digits: the first one;
// more: all but the last two), or "Other" when it starts with no digit or the floor does not
// fit a 64-bit integer. 7 → Floor 7, 12 → Floor 1, 1205 → Floor 12, 0512 → Floor 5, C12 → Other.
QString apartmentFloor(const QString& apartmentNumber);
// Floors by number, "Other" after every floor.
int compareApartmentFloors(const QString& a, const QString& b);

inline const QString OtherFloor = QStringLiteral("Other");
