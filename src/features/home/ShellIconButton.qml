import QtQuick
import QtQuick.Controls
import Korvalinde.Ui

// A round icon button of the shell's frame, with its name as tooltip.
ToolButton {
    id: root

    property string iconName
    property string tip
    property color iconColor: AppPalette.ink
    property real iconSize: 22
    // In the sidebar the tooltip goes beside the button, over the page, not over its neighbours.
    property bool tipBeside: false

    implicitWidth: 40
    implicitHeight: 40
    padding: 0
    hoverEnabled: true
    Accessible.name: tip

    ToolTip {
        objectName: "shellIconButtonTip"
        parent: root
        x: root.tipBeside ? root.width + 8 : (root.width - width) / 2
        y: root.tipBeside ? (root.height - height) / 2 : -height - 6
        text: root.tip
        delay: 400
        visible: root.hovered && root.tip !== ""
    }

    contentItem: MaterialIcon {
        name: root.iconName
        size: root.iconSize
        color: root.iconColor
    }
}
