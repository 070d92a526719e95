#pragma once

#include <QColor>

// The colours every document prints with, one table for all of them: accents, the pale tints
// laid behind an accent's text and their borders, greys for text and rules, and fills. Each
// document chooses among them by its own rules.
namespace PdfPalette {

// Accents.
inline constexpr QColor Navy{0x0D, 0x47, 0xA1};
inline constexpr QColor Blue{0x19, 0x76, 0xD2};
inline constexpr QColor DeepBlue{0x15, 0x65, 0xC0};
inline constexpr QColor Red{0xD3, 0x2F, 0x2F};
inline constexpr QColor BrightRed{0xF4, 0x43, 0x36};
inline constexpr QColor Teal{0x00, 0x79, 0x6B};
inline constexpr QColor Green{0x38, 0x8E, 0x3C};
inline constexpr QColor Orange{0xF5, 0x7C, 0x00};
inline constexpr QColor Purple{0x7B, 0x1F, 0xA2};

// Text.
inline constexpr QColor Black{0x00, 0x00, 0x00};
inline constexpr QColor White{0xFF, 0xFF, 0xFF};
inline constexpr QColor Ink{0x21, 0x21, 0x21};
inline constexpr QColor DarkGrey{0x42, 0x42, 0x42};
inline constexpr QColor Grey{0x61, 0x61, 0x61};
// Footers and secondary lines.
inline constexpr QColor MutedGrey{0x75, 0x75, 0x75};

// Rules, borders and fills.
inline constexpr QColor SignatureLine{0xBD, 0xBD, 0xBD};
inline constexpr QColor Rule{0xE0, 0xE0, 0xE0};
inline constexpr QColor PanelFill{0xF5, 0xF5, 0xF5};
inline constexpr QColor NoteFill{0xFF, 0xF8, 0xE1};

// Tints: the fill behind an accent's text.
inline constexpr QColor BlueTint{0xE3, 0xF2, 0xFD};
inline constexpr QColor TealTint{0xE0, 0xF2, 0xF1};
inline constexpr QColor RedTint{0xFF, 0xEB, 0xEE};
inline constexpr QColor GreenTint{0xE8, 0xF5, 0xE9};
inline constexpr QColor OrangeTint{0xFF, 0xF3, 0xE0};
inline constexpr QColor PurpleTint{0xF3, 0xE5, 0xF5};
inline constexpr QColor GreyTint{0xEE, 0xEE, 0xEE};

// Borders around a tint.
inline constexpr QColor BlueBorder{0xBB, 0xDE, 0xFB};
inline constexpr QColor RedBorder{0xFF, 0xCD, 0xD2};
inline constexpr QColor GreenBorder{0xC8, 0xE6, 0xC9};
inline constexpr QColor OrangeBorder{0xFF, 0xE0, 0xB2};
inline constexpr QColor PurpleBorder{0xE1, 0xBE, 0xE7};

} // namespace PdfPalette
