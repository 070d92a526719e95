import QtQuick
import QtQuick.Controls
import Korvalinde.Ui

// A round icon button of the schedule with its name as tooltip; `size` 40 on the page, smaller
// on the board's day heads and cards.
ToolButton {
    id: root

    property string iconName
    property string tip
    property real size: 40
    property color iconColor: AppPalette.ink
    property color fill: "transparent"

    implicitWidth: size
    implicitHeight: size
    padding: 0
    hoverEnabled: true
    Accessible.name: tip

    background: Rectangle {
        radius: width / 2
        color: root.hovered ? AppPalette.alpha(AppPalette.ink, 0.08) : root.fill
    }

    ToolTip {
        parent: root
        text: root.tip
        delay: 400
        visible: root.hovered && root.tip !== ""
    }

    contentItem: MaterialIcon {
        name: root.iconName
        size: root.size * 0.55
        color: root.enabled ? root.iconColor : AppPalette.alpha(root.iconColor, 0.38)
    }
}
