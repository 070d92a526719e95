import QtQuick
import QtQuick.Layouts
import Korvalinde.Ui
import Korvalinde.Inspections

// One selectable inspection type: avatar, title, description and a radio mark; announced as a
// button with its selected state.
Rectangle {
    id: root

    property string title
    property string description
    property string icon
    property bool selected: false

    // The user chose this kind: input of the dialog around it.
    signal chosen()

    implicitHeight: row.implicitHeight + 24
    radius: 14
    color: selected ? AppPalette.choiceFill : AppPalette.faint
    border.width: selected ? 2 : 1
    border.color: selected ? AppPalette.steelBlue : AppPalette.choiceLine
    Behavior on color { ColorAnimation { duration: 150 } }
    Behavior on border.color { ColorAnimation { duration: 150 } }

    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.checkable: true
    Accessible.checked: selected
    Accessible.onPressAction: root.chosen()

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        spacing: 12

        Rectangle {
            implicitWidth: 40
            implicitHeight: 40
            radius: 20
            color: root.selected ? AppPalette.steelBlue : AppPalette.avatarIdle
            Behavior on color { ColorAnimation { duration: 150 } }
            MaterialIcon {
                anchors.centerIn: parent
                name: root.icon
                size: 22
                color: root.selected ? "white" : AppPalette.avatarIdleIcon
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: root.title
                color: AppPalette.ink
                font.pixelSize: 15
                font.weight: Font.Bold
                wrapMode: Text.Wrap
            }
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: root.description
                color: AppPalette.slate
                font.pixelSize: 12
                wrapMode: Text.Wrap
            }
        }
        MaterialIcon {
            name: root.selected ? "radio_button_checked" : "radio_button_unchecked"
            size: 22
            color: root.selected ? AppPalette.steelBlue : AppPalette.radioIdle
        }
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.chosen()
    }
}
