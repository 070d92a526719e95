import QtQuick
import Korvalinde.Ui

// A one-pixel rule between sections. Whole pixels, drawn antialiased: it looks as a plain
// rectangle would and shares the rounded frames' pipeline instead of needing one for opaque fills.
Rectangle {
    implicitHeight: 1
    color: AppPalette.line
    antialiasing: true
}
