import QtQuick
import QtQuick.Layouts
import Korvalinde.Ui
import Korvalinde.WorkOrders

// A counter tile: the value large in the tile's colour, its label small and grey under it.
Rectangle {
    id: root

    property string label
    property string value
    property color tone: WorkOrderLook.totalCount

    implicitHeight: column.implicitHeight + 32
    implicitWidth: column.implicitWidth + 32
    radius: 16
    border.width: 1
    border.color: AppPalette.alpha(root.tone, 0.35)

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 16
        spacing: 2
        Text {
            textFormat: Text.PlainText
            objectName: root.objectName + "Value"
            Layout.fillWidth: true
            text: root.value
            color: root.tone
            font.pixelSize: 26
            font.weight: Font.Black
            elide: Text.ElideRight
        }
        Text {
            textFormat: Text.PlainText
            objectName: root.objectName + "Label"
            Layout.fillWidth: true
            text: root.label
            color: WorkOrderLook.metaGrey
            font.pixelSize: 11
            font.weight: Font.Black
            font.letterSpacing: 0.5
            elide: Text.ElideRight
        }
    }
}
