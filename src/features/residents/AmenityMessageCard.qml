import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui

// One sentence on a card: "plain" (white), "warning" (light yellow) or "error" (light red with
// an info icon and a refresh button).
Rectangle {
    id: root

    property string tone: "plain"
    property string text
    property bool refreshEnabled: true

    signal refreshRequested()

    readonly property color accent: tone === "error" ? AppPalette.danger
                                  : tone === "warning" ? AppPalette.amber : AppPalette.slate

    implicitHeight: Math.max(56, line.implicitHeight + 32)
    radius: 16
    color: tone === "error" ? AppPalette.dangerFill
         : tone === "warning" ? AppPalette.warningFill : "white"
    border.width: 1
    border.color: tone === "plain" ? AppPalette.line : AppPalette.alpha(root.accent, 0.35)

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 8
        spacing: 12

        MaterialIcon {
            visible: root.tone !== "plain"
            name: root.tone === "error" ? "info" : "link_off"
            color: root.accent
        }
        DataText {
            id: line
            objectName: root.objectName + "Text"
            Layout.fillWidth: true
            text: root.text
            color: AppPalette.ink
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }
        ToolButton {
            id: refreshButton
            objectName: root.objectName + "Refresh"
            visible: root.tone === "error"
            enabled: root.refreshEnabled
            ToolTip.visible: hovered
            ToolTip.text: AppText.amRefresh
            onClicked: root.refreshRequested()
            contentItem: MaterialIcon {
                name: "refresh"
                color: refreshButton.enabled ? root.accent : AppPalette.hint
            }
        }
    }
}
