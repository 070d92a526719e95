pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Scheduling

// The week as side-by-side 24-hour timelines, one column per day (only the chosen day when
// compact), laid out by the page's state.
Item {
    id: root

    required property MaintenanceSchedulePageState pageState
    property bool framed: true
    readonly property real hourHeight: root.pageState.hourHeight
    readonly property real dayWidth: root.pageState.dayWidth

    implicitHeight: content.implicitHeight + 32

    KitCard {
        anchors.fill: parent
        visible: root.framed
    }

    ColumnLayout {
        id: content
        x: 16
        y: 16
        width: root.width - 32
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            MaterialIcon {
                visible: !root.pageState.compact
                name: "timeline"
                color: AppPalette.brandBlue
            }
            Text {
                textFormat: Text.PlainText
                objectName: "boardTitle"
                Layout.fillWidth: true
                text: root.pageState.boardTitle
                color: AppPalette.ink
                font.pixelSize: 17
                font.weight: Font.Black
                elide: Text.ElideRight
            }
            Text {
                textFormat: Text.PlainText
                objectName: "boardStaffCount"
                text: root.pageState.boardStaffCount
                color: AppPalette.slate
                font.pixelSize: 13
                font.weight: Font.Bold
            }
        }

        Flickable {
            visible: root.pageState.compact
            Layout.fillWidth: true
            implicitHeight: 40
            contentWidth: chips.implicitWidth
            flickableDirection: Flickable.HorizontalFlick
            clip: true
            Row {
                id: chips
                spacing: 8
                Repeater {
                    model: root.pageState.dayChips
                    delegate: Rectangle {
                        id: chip
                        required property string label
                        required property bool selected
                        required property int index
                        objectName: "dayChip" + index
                        readonly property string text: chip.label
                        width: chipLabel.implicitWidth + 28
                        height: 34
                        radius: 17
                        color: chip.selected ? AppPalette.brandBlue : "white"
                        border.width: 1
                        border.color: chip.selected ? AppPalette.brandBlue : AppPalette.line
                        Text {
                            textFormat: Text.PlainText
                            id: chipLabel
                            anchors.centerIn: parent
                            text: chip.label
                            color: chip.selected ? "white" : AppPalette.ink
                            font.pixelSize: 12
                            font.weight: Font.Bold
                        }
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: root.pageState.selectedDayIndex = chip.index
                        }
                    }
                }
            }
        }

        Text {
            objectName: "boardEmptyText"
            visible: root.pageState.boardEmpty
            Layout.fillWidth: true
            Layout.topMargin: 12
            Layout.bottomMargin: 12
            horizontalAlignment: Text.AlignHCenter
            text: AppText.schedNoStaffInGroup
            color: AppPalette.slate
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }

        Flickable {
            objectName: "boardTimeline"
            visible: !root.pageState.boardEmpty
            Layout.fillWidth: true
            implicitHeight: timeline.implicitHeight
            contentWidth: timeline.implicitWidth
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.horizontal: ScrollBar {}

            Row {
                id: timeline

                Column {
                    width: 82
                    Item { width: 82; height: 58 }
                    Repeater {
                        model: root.pageState.hourLabels
                        delegate: Item {
                            required property string modelData
                            width: 82
                            height: root.hourHeight
                            Text {
                                textFormat: Text.PlainText
                                anchors.right: parent.right
                                anchors.rightMargin: 8
                                anchors.top: parent.top
                                text: parent.modelData
                                color: AppPalette.slate
                                font.pixelSize: 11
                            }
                        }
                    }
                }

                Repeater {
                    model: root.pageState.boardColumns
                    delegate: ScheduleDayColumn {
                        id: dayColumn
                        // The column's roles, handed whole to it.
                        required property var row
                        column: dayColumn.row
                        pageState: root.pageState
                        hourHeight: root.hourHeight
                        width: root.dayWidth
                    }
                }
            }
        }
    }
}
