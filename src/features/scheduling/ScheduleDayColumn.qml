pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Scheduling

// One day of the board: its head, the 24-hour body with the day's cards, and who is off.
Column {
    id: root

    required property var column
    required property MaintenanceSchedulePageState pageState
    required property real hourHeight

    objectName: "dayColumn" + column.index

    Rectangle {
        width: root.width
        height: 58
        color: AppPalette.alpha(AppPalette.brandBlue, 0.05)
        border.width: 1
        border.color: AppPalette.line

        Column {
            anchors.centerIn: parent
            Text {
                textFormat: Text.PlainText
                objectName: "dayWeekday"
                anchors.horizontalCenter: parent.horizontalCenter
                text: root.column.weekday
                color: AppPalette.ink
                font.pixelSize: 13
                font.weight: Font.Black
            }
            Text {
                textFormat: Text.PlainText
                anchors.horizontalCenter: parent.horizontalCenter
                text: root.column.monthDay
                color: AppPalette.slate
                font.pixelSize: 12
            }
        }

        AppIconButton {
            objectName: "dayAddShift"
            visible: root.pageState.isManager
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 4
            size: 26
            iconName: "add"
            iconColor: AppPalette.brandBlue
            fill: "white"
            tip: AppText.schedAddShift
            onClicked: root.pageState.addShift(root.column.index, "")
        }
    }

    Item {
        width: root.width
        height: 24 * root.hourHeight

        Repeater {
            model: 24
            delegate: Rectangle {
                required property int index
                y: index * root.hourHeight
                width: root.width
                height: root.hourHeight
                color: "transparent"
                border.width: 1
                border.color: AppPalette.alpha(AppPalette.line, 0.7)
            }
        }

        Repeater {
            model: root.column.cards
            delegate: ScheduleShiftCard {
                required property var modelData
                card: modelData
                pageState: root.pageState
            }
        }
    }

    Rectangle {
        width: root.width
        height: 52
        color: AppPalette.alpha(AppPalette.ink, 0.03)
        border.width: 1
        border.color: AppPalette.line

        RowLayout {
            anchors.fill: parent
            anchors.margins: 8
            spacing: 6
            MaterialIcon { name: "event_busy"; size: 16; color: AppPalette.slate }
            DataText {
                objectName: "dayOffLine"
                Layout.fillWidth: true
                text: root.column.offLine
                color: AppPalette.slate
                font.pixelSize: 12
                maximumLineCount: 2
                elide: Text.ElideRight
                wrapMode: Text.Wrap
            }
        }
    }
}
