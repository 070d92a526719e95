import QtQuick
import QtQuick.Controls
import Korvalinde.Ui

// One module of the sidebar: its tile, and its title when the sidebar is expanded. The
// collapsed item is only the tile, with the title as tooltip.
AbstractButton {
    id: root

    property string label
    property string iconName
    property color color: AppPalette.brandBlue
    property bool selected: false
    property bool collapsed: false
    // The collapsed item shows no label and an expanded one may cut a third line with "…": then
    // the tooltip names the whole module.
    readonly property string tooltip: collapsed || labelTruncated ? label : ""
    // Set by the label (no ids under the deferred contentItem).
    property bool labelTruncated: false

    implicitHeight: collapsed ? 48 : 54
    Behavior on implicitHeight { NumberAnimation { duration: 180 } }
    hoverEnabled: true
    Accessible.name: label

    // Beside the item, towards the page, so it never covers the module above or below.
    HoverTip {
        control: root
        name: "sidebarItemTip"
        beside: true
        text: root.tooltip
        delay: 300
    }

    background: Rectangle {
        radius: 14
        color: root.selected && !root.collapsed ? AppPalette.tint(root.color)
                                                : root.hovered ? AppPalette.hoverFill : "transparent"
    }

    contentItem: Item {
        // No ids under the deferred contentItem: the label's place follows from the tile (8 + 38,
        // then 12) and the selection bar (5 at the right end, then 8).
        Rectangle {
            objectName: "sidebarTile"
            width: 38
            height: 38
            radius: 12
            anchors.verticalCenter: parent.verticalCenter
            x: root.collapsed ? (parent.width - width) / 2 : 8
            color: root.selected ? root.color : AppPalette.tint(root.color)

            MaterialIcon {
                anchors.centerIn: parent
                name: root.iconName
                size: 21
                color: root.selected ? "white" : root.color
            }
        }

        Text {
            textFormat: Text.PlainText
            objectName: "sidebarLabel"
            visible: !root.collapsed
            anchors.left: parent.left
            anchors.leftMargin: 8 + 38 + 12
            anchors.right: parent.right
            anchors.rightMargin: 5 + 8
            anchors.verticalCenter: parent.verticalCenter
            text: root.label
            color: root.selected ? AppPalette.ink : AppPalette.slate
            font.pixelSize: 14
            font.weight: root.selected ? Font.Bold : Font.Medium
            // A long title (most are, in Spanish) takes a second line; only a longer one is cut.
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            maximumLineCount: 2
            lineHeight: 0.95
            onTruncatedChanged: root.labelTruncated = truncated
            Component.onCompleted: root.labelTruncated = truncated
        }

        Rectangle {
            objectName: "sidebarSelectionBar"
            visible: root.selected && !root.collapsed
            width: 5
            height: 26
            radius: 3
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            color: root.color
        }
    }
}
