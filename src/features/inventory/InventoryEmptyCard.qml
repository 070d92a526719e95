import QtQuick
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui

// Where no item of the open tab is shown: a large icon, two lines and "ADD FIRST ITEM", which
// starts the same adding as the floating button.
KitCard {
    id: root
    objectName: "inventoryEmptyState"

    property bool toolsTab: false

    signal addRequested()

    implicitHeight: column.implicitHeight + 64
    height: implicitHeight

    ColumnLayout {
        id: column
        anchors.centerIn: parent
        width: parent.width - 48
        spacing: 10
        MaterialIcon {
            Layout.alignment: Qt.AlignHCenter
            name: root.toolsTab ? "construction" : "inventory_2"
            size: 64
            color: AppPalette.hint
        }
        Text {
            objectName: "inventoryEmptyTitle"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: AppText.invEmptyTitle
            color: AppPalette.ink
            font.pixelSize: 18
            font.weight: Font.Bold
            wrapMode: Text.Wrap
        }
        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: AppText.invEmptyLine
            color: AppPalette.slate
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }
        AppButton {
            objectName: "inventoryAddFirst"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 6
            text: AppText.invAddFirstCaps
            onClicked: root.addRequested()
        }
    }
}
