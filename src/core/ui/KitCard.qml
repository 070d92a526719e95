import QtQuick
import Korvalinde.Ui

// The white, line-bordered rounded panel the kit's cards sit on.
Rectangle {
    color: "white"
    radius: 18
    border.width: 1
    border.color: AppPalette.line
}
