import QtQuick
import QtQuick.Layouts
import Korvalinde.Ui
import Korvalinde.WorkOrders

// One status tile: filled with its accent and raised when it is the request's status.
Rectangle {
    id: root

    property string status
    property string subtitle
    property string icon
    property color accent
    property bool selected: false

    signal tapped()

    readonly property color textColor: !selected ? AppPalette.ink
                                       : Qt.colorEqual(accent, WorkOrderLook.tileAmber) ? WorkOrderLook.tileInk : "white"

    implicitWidth: 300
    implicitHeight: 82
    radius: 16
    color: selected ? accent : "white"
    border.width: selected ? 0 : 1
    border.color: AppPalette.line

    // The raise: a soft shade under the selected tile.
    Rectangle {
        z: -1
        visible: root.selected
        anchors.fill: parent
        anchors.topMargin: 6
        anchors.leftMargin: 3
        anchors.rightMargin: -3
        anchors.bottomMargin: -6
        radius: root.radius
        color: AppPalette.alpha(root.accent, 0.28)
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 12
        Rectangle {
            implicitWidth: 44
            implicitHeight: 44
            radius: 22
            color: root.selected ? AppPalette.alpha("white", 0.25) : AppPalette.tint(root.accent)
            MaterialIcon {
                anchors.centerIn: parent
                name: root.icon
                size: 24
                color: root.selected ? root.textColor : root.accent
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                textFormat: Text.PlainText
                objectName: root.objectName + "Title"
                Layout.fillWidth: true
                text: WorkOrderLook.label(root.status)
                color: root.textColor
                font.pixelSize: 16
                font.weight: Font.Black
                elide: Text.ElideRight
            }
            DataText {
                Layout.fillWidth: true
                text: root.subtitle
                color: root.textColor
                opacity: 0.85
                font.pixelSize: 13
                elide: Text.ElideRight
            }
        }
        MaterialIcon {
            visible: root.selected
            name: "check_circle"
            size: 24
            color: root.textColor
        }
    }

    MouseArea {
        objectName: root.objectName + "Touch"
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.tapped()
    }
}
