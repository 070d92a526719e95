import QtQuick
import Korvalinde.Ui
import Korvalinde.WorkOrders

// A resident contact value with its icon.
Rectangle {
    id: root

    property string icon
    property string text

    implicitWidth: row.implicitWidth + 24
    implicitHeight: row.implicitHeight + 12
    radius: height / 2
    color: AppPalette.faint
    border.width: 1
    border.color: AppPalette.line

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        MaterialIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: root.icon
            size: 16
            color: WorkOrderLook.metaGrey
        }
        DataText {
            objectName: root.objectName + "Text"
            anchors.verticalCenter: parent.verticalCenter
            text: root.text
            color: AppPalette.ink
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
    }
}
