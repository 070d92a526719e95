import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Scheduling

// One library task: white and draggable while active, grey and fixed once archived. Editors
// edit, archive or restore it from its menu.
Rectangle {
    id: root

    required property string title
    required property string details
    required property bool active
    // The template behind the card.
    required property var row
    required property var payload
    required property PorterDailyTasksSectionState section
    required property PorterDragGhost ghost

    property bool wasDragged: false
    property point pressPoint
    readonly property bool draggable: section.canEdit && !section.busy && active

    objectName: "porterLibraryCard"
    implicitHeight: content.implicitHeight + 20
    radius: 10
    color: active ? "white" : AppPalette.disabledFill
    border.width: 1
    border.color: AppPalette.line
    opacity: ghost.dragging && ghost.source === root ? 0.35 : 1

    // A card gone mid-drag (its list redrawn) ends the drag rather than leave the ghost behind.
    Component.onDestruction: {
        if (ghost.source === root)
            ghost.release(false)
    }

    MouseArea {
        id: pointer
        anchors.fill: parent
        preventStealing: true
        cursorShape: root.draggable ? Qt.OpenHandCursor : Qt.ArrowCursor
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
                root.ghost.lift(root, root.payload, root.title, AppPalette.brandBlue, 270, root.pressPoint.x, root.pressPoint.y)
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
    }

    RowLayout {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 10
        spacing: 8

        MaterialIcon {
            Layout.alignment: Qt.AlignTop
            name: "drag_indicator"
            size: 20
            color: root.active ? AppPalette.brandBlue : AppPalette.statusGrey
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            DataText {
                objectName: "porterLibraryTitle"
                Layout.fillWidth: true
                text: root.title
                color: root.active ? AppPalette.ink : AppPalette.slate
                font.pixelSize: 14
                font.weight: Font.Bold
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            DataText {
                Layout.fillWidth: true
                visible: root.details !== ""
                text: root.details
                color: AppPalette.slate
                font.pixelSize: 12
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }
        AppIconButton {
            objectName: "porterLibraryMenu"
            Layout.alignment: Qt.AlignTop
            visible: root.section.canEdit
            enabled: !root.section.busy
            size: 28
            iconName: "more_vert"
            tip: AppText.plannerLibraryActions
            onClicked: actions.popup()

            AppMenu {
                id: actions
                MenuItem {
                    objectName: "porterEditTask"
                    text: AppText.porterEditTaskTitle
                    onTriggered: root.section.saveTemplate(root.row)
                }
                MenuItem {
                    objectName: "porterToggleTask"
                    text: root.active ? AppText.plannerArchiveTask : AppText.plannerRestoreTask
                    onTriggered: root.section.toggleTemplate(root.row)
                }
            }
        }
    }
}
