import QtQuick
import Korvalinde.Ui
import Korvalinde.WorkOrders

// The caption of a card: an icon and a heavy text, both blue.
Row {
    id: root

    property string icon
    property string text

    spacing: 8

    MaterialIcon {
        anchors.verticalCenter: parent.verticalCenter
        name: root.icon
        size: 20
        color: WorkOrderLook.sectionBlue
    }
    Text {
        textFormat: Text.PlainText
        anchors.verticalCenter: parent.verticalCenter
        text: root.text
        color: WorkOrderLook.sectionBlue
        font.pixelSize: 15
        font.weight: Font.Black
    }
}
