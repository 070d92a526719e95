import QtQuick
import QtQuick.Controls
import Korvalinde.Ui

// A round icon button with its name as tooltip: `size` 40 in bars and on pages, smaller on
// cards. Beside a sidebar the tooltip goes next to the button, over the page, not over its
// neighbours. The tip is drawn as plain text unless `tipFormat` asks otherwise.
ToolButton {
    id: root

    property string iconName
    property string tip
    property real size: 40
    property real iconSize: size * 0.55
    property color iconColor: AppPalette.ink
    property color fill: "transparent"
    property bool tipBeside: false
    property int tipFormat: Text.PlainText

    implicitWidth: size
    implicitHeight: size
    padding: 0
    hoverEnabled: true
    Accessible.name: tip

    background: Rectangle {
        radius: width / 2
        color: root.hovered ? AppPalette.alpha(AppPalette.ink, 0.08) : root.fill
    }

    HoverTip {
        control: root
        name: "appIconButtonTip"
        beside: root.tipBeside
        text: root.tip
        textFormat: root.tipFormat
        delay: 400
    }

    contentItem: MaterialIcon {
        name: root.iconName
        size: root.iconSize
        color: root.enabled ? root.iconColor : AppPalette.alpha(root.iconColor, 0.38)
    }
}
