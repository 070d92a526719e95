import QtQuick
import QtQuick.Controls
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Inspections

// One status choice of an item: filled in its colour when chosen, outlined otherwise.
AbstractButton {
    id: root

    required property string status
    property bool chosen: false
    readonly property color accent: AppPalette.inspectionStatus(root.status)

    implicitWidth: Math.max(92, implicitContentWidth + 24)
    implicitHeight: 34
    hoverEnabled: true

    Accessible.role: Accessible.Button
    Accessible.checkable: true
    Accessible.checked: chosen

    background: Rectangle {
        radius: 10
        color: root.chosen ? root.accent : (root.hovered ? Qt.rgba(root.accent.r, root.accent.g, root.accent.b, 0.08) : "white")
        border.width: 1
        border.color: root.accent
    }
    contentItem: Text {
        textFormat: Text.PlainText
        text: {
            if (root.status === "Satisfactory")
                return AppText.inspectionStatusSatisfactory
            if (root.status === "Defect")
                return AppText.inspectionStatusDefect
            return AppText.notApplicable
        }
        color: root.chosen ? "white" : root.accent
        font.pixelSize: 13
        font.weight: Font.Bold
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
