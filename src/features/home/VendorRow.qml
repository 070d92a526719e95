import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui

// One vendor: the shop icon, the name over the number and, for managers, the manage menu.
Item {
    id: root
    objectName: "vendorRow"

    // A presented vendor: id, name, phone.
    property var vendor: ({})
    property bool divider: false
    property bool canManage: false
    signal editRequested()
    signal removeRequested()

    implicitHeight: 44

    Rectangle {
        visible: root.divider
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 1
        color: AppPalette.line
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 2
        spacing: 8
        MaterialIcon {
            name: "storefront"
            size: 18
            color: AppPalette.slate
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0
            Text {
                objectName: "vendorName"
                Layout.fillWidth: true
                text: root.vendor.name ?? ""
                color: AppPalette.ink
                font.pixelSize: 13
                font.weight: Font.Bold
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
            Text {
                objectName: "vendorPhone"
                Layout.fillWidth: true
                text: root.vendor.phone ?? ""
                color: AppPalette.slate
                font.pixelSize: 12
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
        }
        AppIconButton {
            objectName: "manageVendorButton"
            visible: root.canManage
            size: 30
            iconName: "more_vert"
            iconColor: AppPalette.slate
            tip: AppText.vdManageTip
            onClicked: menu.popup(this, 0, height)
        }
    }

    AppMenu {
        id: menu
        objectName: "vendorMenu"
        MenuItem {
            objectName: "editVendorItem"
            text: AppText.srEdit
            onTriggered: root.editRequested()
        }
        MenuItem {
            objectName: "removeVendorItem"
            text: AppText.vdRemove
            onTriggered: root.removeRequested()
        }
    }
}
