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

    // One entry a day of the month: whether it is today.
    readonly property var dayCells: Array.from({ length: root.days },
                                               (_, i) => ({ today: i + 1 === root.today }))

    columns: 7

    // The delegates reach no id outside them (this Qt's views break with bound components): a
    // cell is a seventh of the grid it is laid out in, its parent, and learns from its model entry
    // whether it is today.
    Repeater {
        model: root.letters
        delegate: Text {
            textFormat: Text.PlainText
            required property string modelData
            width: parent ? parent.width / 7 : 0
            height: width / 1.65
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
            width: parent ? parent.width / 7 : 0
            height: width / 1.65
        }
    }
    Repeater {
        objectName: "monthDays"
        model: root.dayCells
        delegate: Item {
            id: cell
            required property int index
            required property var modelData
            readonly property int day: index + 1
            readonly property bool isToday: modelData.today
            objectName: "monthDay-" + day
            width: parent ? parent.width / 7 : 0
            height: width / 1.65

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
}
