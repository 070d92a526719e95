import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.Ui
import Korvalinde.Scheduling

// One placed task in a day column: its start time in the day's colour, the title and the
// instructions. Tapping shows its details; editors drag it to another day or porter.
Rectangle {
    id: root

    required property var card
    required property color dayColor
    required property PorterDailyTasksSectionState section
    required property PorterDragGhost ghost

    signal tapped(var row)

    readonly property bool draggable: section.canEdit && !section.busy
    property bool wasDragged: false
    property point pressPoint

    objectName: "porterPlacementCard"
    implicitHeight: content.implicitHeight + 16
    radius: 10
    color: AppPalette.alpha(dayColor, 0.08)
    border.width: 1
    border.color: AppPalette.alpha(dayColor, 0.25)
    opacity: ghost.dragging && ghost.source === root ? 0.35 : 1

    // A card gone mid-drag (its list redrawn) ends the drag rather than leave the ghost behind.
    Component.onDestruction: {
        if (ghost.source === root)
            ghost.release(false)
    }

    MouseArea {
        id: pointer
        anchors.fill: parent
        hoverEnabled: true
        preventStealing: true
        cursorShape: root.draggable ? Qt.OpenHandCursor : Qt.PointingHandCursor
        // The drag follows the pointer itself: a drag of the item would lag by the threshold.
        onPressed: (mouse) => {
            root.wasDragged = false
            root.pressPoint = Qt.point(mouse.x, mouse.y)
        }
        onPositionChanged: (mouse) => {
            if (!pointer.pressed)
                return
            if (!root.ghost.dragging) {
                const moved = Math.abs(mouse.x - root.pressPoint.x) + Math.abs(mouse.y - root.pressPoint.y)
                if (!root.draggable || moved < 6)
                    return
                root.wasDragged = true
                root.ghost.lift(root, root.card.payload, root.card.title, root.dayColor, 250, root.pressPoint.x, root.pressPoint.y)
                root.ghost.dragging = true
            }
            if (root.ghost.source === root)
                root.ghost.follow(pointer, mouse.x, mouse.y)
        }
        onReleased: {
            if (root.ghost.source === root)
                root.ghost.release(true)
        }
        onCanceled: {
            if (root.ghost.source === root)
                root.ghost.release(false)
        }
        onClicked: {
            if (!root.wasDragged)
                root.tapped(root.card.row)
        }
    }

    DataToolTip {
        objectName: "porterPlacementTip"
        text: root.card.tooltip
        delay: 500
        visible: pointer.containsMouse && !root.ghost.dragging
    }

    RowLayout {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 8
        spacing: 8

        Rectangle {
            Layout.alignment: Qt.AlignTop
            implicitWidth: timeText.implicitWidth + 12
            implicitHeight: timeText.implicitHeight + 6
            radius: 6
            color: AppPalette.alpha(root.dayColor, 0.14)
            Text {
                textFormat: Text.PlainText
                id: timeText
                objectName: "porterPlacementTime"
                anchors.centerIn: parent
                text: root.card.time
                color: root.dayColor
                font.pixelSize: 12
                font.weight: Font.Bold
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            DataText {
                objectName: "porterPlacementTitle"
                Layout.fillWidth: true
                text: root.card.title
                color: AppPalette.ink
                font.pixelSize: 13
                font.weight: Font.Bold
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            DataText {
                Layout.fillWidth: true
                visible: root.card.details !== ""
                text: root.card.details
                color: AppPalette.slate
                font.pixelSize: 12
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }
    }
}
