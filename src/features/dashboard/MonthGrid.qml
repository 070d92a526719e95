import QtQuick
import Korvalinde.Ui

// The month in seven columns from Sunday: the weekday letters, the blanks before the 1st, then
// the days; today is a filled violet circle. Each cell is 1.65 times as wide as high.
Grid {
    id: root
    objectName: "monthGrid"

    property int blanks: 0
    property int days: 30
    property int today: 1
    // One letter a weekday from Sunday, in the language in use.
    property var letters: ["S", "M", "T", "W", "T", "F", "S"]

    readonly property real cellWidth: width / 7
    readonly property real cellHeight: cellWidth / 1.65

    columns: 7

    // Unqualified below: the delegates reach the grid's sizes by its id; bound components, which
    // would make that qualified, break this Qt's views.
    // qmllint disable unqualified
    Repeater {
        model: root.letters
        delegate: Text {
            textFormat: Text.PlainText
            required property string modelData
            width: root.cellWidth
            height: root.cellHeight
            text: modelData
            color: AppPalette.slate
            font.pixelSize: 11
            font.weight: Font.Black
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }
    Repeater {
        objectName: "monthBlanks"
        model: root.blanks
        delegate: Item {
            width: root.cellWidth
            height: root.cellHeight
        }
    }
    Repeater {
        objectName: "monthDays"
        model: root.days
        delegate: Item {
            id: cell
            required property int index
            readonly property int day: index + 1
            readonly property bool isToday: day === root.today
            objectName: "monthDay-" + day
            width: root.cellWidth
            height: root.cellHeight

            Rectangle {
                anchors.centerIn: parent
                anchors.verticalCenterOffset: 1
                visible: cell.isToday
                width: Math.min(32, cell.width, cell.height - 2)
                height: width
                radius: width / 2
                color: AppPalette.alpha(AppPalette.violet, 0.25)
            }
            Rectangle {
                anchors.centerIn: parent
                visible: cell.isToday
                width: Math.min(32, cell.width, cell.height - 2)
                height: width
                radius: width / 2
                color: AppPalette.violet
            }
            Text {
                textFormat: Text.PlainText
                anchors.centerIn: parent
                text: cell.day
                color: cell.isToday ? "white" : AppPalette.ink
                font.pixelSize: 12
                font.weight: cell.isToday ? Font.Black : Font.Normal
            }
        }
    }
    // qmllint enable unqualified
}
