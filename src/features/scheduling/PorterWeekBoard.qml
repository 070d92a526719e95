pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Scheduling

// The selected porter's week: the seven day columns flowing in rows as the width allows.
KitCard {
    id: root

    required property PorterDailyTasksSectionState section
    required property PorterDragGhost ghost

    signal placementTapped(var row)

    readonly property real innerWidth: width - 32
    readonly property int columnsPerRow: section.columnsFor(innerWidth)

    objectName: "porterWeekBoard"
    implicitHeight: layout.implicitHeight + 32
    radius: 14

    ColumnLayout {
        id: layout
        x: 16
        y: 16
        width: root.innerWidth
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            Text {
                textFormat: Text.PlainText
                objectName: "porterBoardTitle"
                Layout.fillWidth: true
                text: root.section.boardTitle
                color: AppPalette.ink
                font.pixelSize: 15
                font.weight: Font.Bold
                elide: Text.ElideRight
            }
            Text {
                textFormat: Text.PlainText
                objectName: "porterBoardCount"
                text: root.section.boardCount
                color: AppPalette.slate
                font.pixelSize: 13
                font.weight: Font.DemiBold
            }
        }
        Text {
            Layout.fillWidth: true
            text: AppText.plannerBoardHelp
            color: AppPalette.slate
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
        Grid {
            objectName: "porterDayGrid"
            Layout.fillWidth: true
            Layout.topMargin: 4
            columns: root.columnsPerRow
            columnSpacing: 8
            rowSpacing: 8
            Repeater {
                model: root.section.days
                delegate: PorterDayColumn {
                    width: root.section.columnWidthFor(root.innerWidth)
                    height: implicitHeight
                    section: root.section
                    ghost: root.ghost
                    onPlacementTapped: (row) => root.placementTapped(row)
                }
            }
        }
    }
}
