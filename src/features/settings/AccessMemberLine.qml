import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui

// One member of the user access card: the title over the e-mail and the access level with the
// status, and, where the rules allow, the menu of access levels and the status entry.
Item {
    id: root
    objectName: "accessMemberLine"

    // A presented member, as the card's member list gives its roles.
    required property string title
    required property string emailLine
    required property string detail
    required property bool canEdit
    required property string statusAction
    required property string statusActionLabel
    required property var row
    property bool offerManager: true
    signal roleChosen(var row, string role)
    signal statusChosen(var row, string status)

    implicitHeight: content.implicitHeight + 20

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 1
        color: AppPalette.line
    }

    RowLayout {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12
        IconTile {
            icon: "badge"
            accent: AppPalette.brandBlue
            tileSize: 36
            iconSize: 20
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                objectName: "accessMemberTitle"
                Layout.fillWidth: true
                text: root.title
                color: AppPalette.ink
                font.pixelSize: 14
                font.weight: Font.Bold
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
            Text {
                objectName: "accessMemberEmail"
                Layout.fillWidth: true
                visible: text !== ""
                text: root.emailLine
                color: AppPalette.slate
                font.pixelSize: 12
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
            Text {
                objectName: "accessMemberDetail"
                Layout.fillWidth: true
                text: root.detail
                color: AppPalette.slate
                font.pixelSize: 12
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
        }
        AppIconButton {
            id: menuButton
            objectName: "accessMemberMenuButton"
            visible: root.canEdit
            size: 34
            iconName: "manage_accounts"
            iconColor: AppPalette.slate
            tip: AppText.uaChangeAccessTip
            onClicked: menu.popup(menuButton, 0, menuButton.height)
        }
    }

    AppMenu {
        id: menu
        objectName: "accessMemberMenu"
        MenuItem {
            objectName: "accessRoleManager"
            visible: root.offerManager
            height: visible ? implicitHeight : 0
            text: AppText.levelManager
            onTriggered: root.roleChosen(root.row, "manager")
        }
        MenuItem {
            objectName: "accessRoleMaintenance"
            text: AppText.levelMaintenanceStaff
            onTriggered: root.roleChosen(root.row, "maintenance_staff")
        }
        MenuItem {
            objectName: "accessRoleFrontDesk"
            text: AppText.frontDesk
            onTriggered: root.roleChosen(root.row, "front_desk")
        }
        MenuItem {
            objectName: "accessRoleResident"
            text: AppText.residentPortal
            onTriggered: root.roleChosen(root.row, "resident_portal")
        }
        MenuSeparator {
            visible: root.statusAction !== ""
            height: visible ? implicitHeight : 0
        }
        MenuItem { // plain-text: the state picks one of two labels of ours
            objectName: "accessStatusItem"
            visible: root.statusAction !== ""
            height: visible ? implicitHeight : 0
            text: root.statusActionLabel
            onTriggered: root.statusChosen(root.row, root.statusAction)
        }
    }
}
