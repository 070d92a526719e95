import QtQuick
import Korvalinde.Ui
import Korvalinde.WorkOrders

// One icon-and-text item of a request, as wide as its content.
Row {
    id: root

    property string icon
    property string text
    readonly property alias label: label

    spacing: 5

    MaterialIcon {
        anchors.verticalCenter: parent.verticalCenter
        name: root.icon
        size: 16
        color: WorkOrderLook.metaGrey
    }
    DataText {
        id: label
        anchors.verticalCenter: parent.verticalCenter
        text: root.text
        color: WorkOrderLook.metaGrey
        font.pixelSize: 13
        font.weight: Font.DemiBold
    }
}
