import QtQuick
import Korvalinde.Ui

// A report's status: bold in its colour on a faint tint of it. Closed is green-teal, under
// review orange, anything else red.
Rectangle {
    id: root

    property string status
    property string kind: "open"
    readonly property color accent: kind === "closed" ? AppPalette.teal
                                  : kind === "review" ? AppPalette.amber
                                  : AppPalette.rose

    implicitWidth: label.implicitWidth + 20
    implicitHeight: label.implicitHeight + 10
    radius: height / 2
    color: AppPalette.tint(root.accent)

    Text {
        textFormat: Text.PlainText
        id: label
        objectName: "incidentStatusText"
        anchors.centerIn: parent
        text: root.status
        color: root.accent
        font.pixelSize: 12
        font.weight: Font.Bold
    }
}
