import QtQuick
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui

// One status filter: its icon, label and count; filled with its accent while selected.
Rectangle {
    id: root

    property string filter
    property int count: 0
    property bool selected: false
    property color accent: AppPalette.brandBlue

    signal tapped()

    readonly property string label: filter === "Received" ? AppText.fdFilterReceived
                                  : filter === "Picked Up" ? AppText.fdFilterPickedUp
                                  : filter === "Returned" ? AppText.fdFilterReturned : AppText.fdFilterAll
    readonly property string iconName: filter === "Received" ? "move_to_inbox"
                                     : filter === "Picked Up" ? "check_circle"
                                     : filter === "Returned" ? "assignment_return" : "all_inbox"

    implicitWidth: row.implicitWidth + 28
    implicitHeight: 40
    radius: 20
    color: root.selected ? root.accent : AppPalette.tint(root.accent)
    border.width: 1
    border.color: root.selected ? root.accent : AppPalette.alpha(root.accent, 0.35)

    Accessible.role: Accessible.Button
    Accessible.checkable: true
    Accessible.checked: root.selected
    Accessible.name: root.label + ", " + root.count + AppText.fdParcelsSuffix

    RowLayout {
        id: row
        anchors.centerIn: parent
        spacing: 8
        MaterialIcon {
            name: root.iconName
            size: 18
            color: root.selected ? "white" : root.accent
        }
        Text {
            textFormat: Text.PlainText
            text: root.label
            color: root.selected ? "white" : root.accent
            font.pixelSize: 13
            font.weight: Font.ExtraBold
        }
        Rectangle {
            implicitWidth: Math.max(22, countText.implicitWidth + 12)
            implicitHeight: 22
            radius: 11
            color: root.selected ? Qt.rgba(1, 1, 1, 0.25) : AppPalette.alpha(root.accent, 0.15)
            Text {
                textFormat: Text.PlainText
                id: countText
                objectName: "filterCount-" + root.filter
                anchors.centerIn: parent
                text: String(root.count)
                color: root.selected ? "white" : root.accent
                font.pixelSize: 12
                font.weight: Font.Black
            }
        }
    }

    MouseArea {
        objectName: "filterTouch-" + root.filter
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.tapped()
    }
}
