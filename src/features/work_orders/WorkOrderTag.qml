import QtQuick
import Korvalinde.Ui
import Korvalinde.WorkOrders

// A rounded pill with a heavy text in its colour on a faint tint of it.
Rectangle {
    id: root

    property string text
    property color tone: WorkOrderLook.sectionBlue

    implicitWidth: label.implicitWidth + 20
    implicitHeight: label.implicitHeight + 8
    radius: height / 2
    color: WorkOrderLook.faint(root.tone)

    DataText {
        id: label
        objectName: root.objectName + "Text"
        anchors.centerIn: parent
        text: root.text
        color: root.tone
        font.pixelSize: 12
        font.weight: Font.Black
    }
}
