import QtQuick
import QtQuick.Layouts
import Korvalinde.Ui

// One resident of the apartment profile: avatar, name, the joined contact line, a chevron.
Rectangle {
    id: root

    property string name
    property string subtitle

    signal clicked()

    implicitHeight: row.implicitHeight + 20
    radius: 12
    color: touch.pressed ? AppPalette.paleTeal : touch.containsMouse ? AppPalette.hoverFill : "transparent"

    MouseArea {
        id: touch
        objectName: root.objectName + "Touch"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.margins: 10
        spacing: 12

        Rectangle {
            implicitWidth: 40
            implicitHeight: 40
            radius: 20
            color: AppPalette.tint(AppPalette.teal)
            MaterialIcon {
                anchors.centerIn: parent
                name: "person"
                size: 22
                color: AppPalette.teal
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            DataText {
                objectName: "residentName"
                Layout.fillWidth: true
                text: root.name
                color: AppPalette.ink
                font.pixelSize: 15
                font.weight: Font.Bold
                elide: Text.ElideRight
            }
            DataText {
                objectName: "residentSubtitle"
                Layout.fillWidth: true
                visible: text !== ""
                text: root.subtitle
                color: AppPalette.slate
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
        }
        MaterialIcon {
            name: "chevron_right"
            size: 20
            color: AppPalette.slate
        }
    }
}
