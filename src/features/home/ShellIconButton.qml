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

    implicitWidth: 40
    implicitHeight: 40
    padding: 0
    Accessible.name: tip
    ToolTip.visible: hovered && tip !== ""
    ToolTip.text: tip
    ToolTip.delay: 400

    contentItem: MaterialIcon {
        name: root.iconName
        size: root.iconSize
        color: root.iconColor
    }
}
