#pragma once

#include <QString>

// How every search of the application compares names: without case and without accents, so
// that "angstrom" finds "Ångström" and "PENA" finds "Peña".
namespace SearchText {

// The text as searches compare it: case-folded, accents and other marks removed, and the
// letters that carry no separable mark written plainly ("ø" as "o", "ß" as "ss").
QString folded(const QString& text);

// The folded query is empty or occurs in the folded text.
bool matches(const QString& foldedText, const QString& foldedQuery);

} // namespace SearchText
