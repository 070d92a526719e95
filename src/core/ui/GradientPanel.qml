import QtQuick
import Korvalinde.Ui

// A diagonal gradient from the top left to the bottom right, with its own corner radii so a
// panel can follow the rounded card it sits in.
DiagonalGradientFill {
    id: root

    // Without a middle colour of its own the gradient passes halfway between the two ends.
    property bool hasMiddle: true

    startColor: AppPalette.paleBlue
    endColor: AppPalette.paleTeal
    middleColor: hasMiddle ? AppPalette.faint
                           : Qt.tint(startColor, Qt.rgba(endColor.r, endColor.g, endColor.b, 0.5))
}
