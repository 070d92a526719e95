pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Scheduling

// One weekday of the porter's week: its placements by start time and one drop target for the
// whole column (a library task asks for its time, a placement keeps its own).
Rectangle {
    id: root

    required property int weekday
    // The weekday's name, upper case.
    required property string name
    required property color dayColor
    required property int count
    // The placements by start time: title, details, time, tooltip, row, payload.
    required property var cards
    required property PorterDailyTasksSectionState section
    required property PorterDragGhost ghost

    signal placementTapped(var row)

    readonly property bool hot: drop.containsDrag

    objectName: "porterDay-" + weekday
    implicitHeight: Math.max(190, body.implicitHeight + 20)
    radius: 12
    color: hot ? AppPalette.alpha(dayColor, 0.10) : "white"
    border.width: hot ? 2 : 1
    border.color: hot ? dayColor : AppPalette.line
    Behavior on color { ColorAnimation { duration: 120 } }
    Behavior on border.color { ColorAnimation { duration: 120 } }

    DropArea {
        id: drop
        objectName: "porterDayDrop-" + root.weekday
        anchors.fill: parent
        keys: ["porterTask"]
        onEntered: (drag) => { drag.accepted = root.section.dayAccepts() }
        onDropped: (drag) => root.section.dropOnDay(root.ghost.payload, root.weekday)
    }

    ColumnLayout {
        id: body
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 10
        spacing: 6

        RowLayout {
            Layout.fillWidth: true
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: root.name
                color: root.dayColor
                font.pixelSize: 13
                font.weight: Font.Bold
                font.letterSpacing: 0.6
                elide: Text.ElideRight
            }
            Rectangle {
                visible: root.section.shownHolds
                implicitWidth: Math.max(22, countText.implicitWidth + 10)
                implicitHeight: 20
                radius: 10
                color: AppPalette.alpha(root.dayColor, 0.14)
                Text {
                    textFormat: Text.PlainText
                    id: countText
                    objectName: "porterDayCount"
                    anchors.centerIn: parent
                    text: root.count
                    color: root.dayColor
                    font.pixelSize: 11
                    font.weight: Font.Bold
                }
            }
        }
        AppButton {
            objectName: "porterAddTask-" + root.weekday
            Layout.fillWidth: true
            visible: root.section.canEdit
            enabled: !root.section.busy && root.section.shownHolds
            dense: true
            kind: "outlined"
            iconName: "add"
            text: AppText.plannerAddTaskCaps
            onClicked: root.section.chooseTaskForDay(root.weekday)
        }
        Repeater {
            model: root.cards
            delegate: PorterPlacementCard {
                required property var modelData
                Layout.fillWidth: true
                card: modelData
                dayColor: root.dayColor
                section: root.section
                ghost: root.ghost
                onTapped: (row) => root.placementTapped(row)
            }
        }
        Rectangle {
            objectName: "porterDayOff"
            Layout.fillWidth: true
            implicitHeight: 88
            // A day off only where the porter's week was read: not while it is read, nor after
            // its read failed.
            visible: root.count === 0 && root.section.shownHolds
            radius: 10
            color: AppPalette.alpha(root.dayColor, 0.06)
            Column {
                anchors.centerIn: parent
                width: parent.width - 16
                spacing: 4
                Text {
                    objectName: "porterDayOffLine"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: root.section.canEdit ? AppText.plannerDayOff : AppText.plannerDayOffNoTasks
                    color: root.dayColor
                    font.pixelSize: 12
                    font.weight: Font.Bold
                    wrapMode: Text.Wrap
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    visible: root.section.canEdit
                    text: AppText.plannerDropHere
                    color: AppPalette.slate
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                }
            }
        }
        Text {
            objectName: "porterReleaseHint"
            Layout.fillWidth: true
            visible: root.hot
            opacity: root.hot ? 1 : 0
            horizontalAlignment: Text.AlignHCenter
            text: AppText.plannerReleaseToPlace
            color: root.dayColor
            font.pixelSize: 12
            font.weight: Font.DemiBold
            Behavior on opacity { NumberAnimation { duration: 120 } }
        }
    }
}
