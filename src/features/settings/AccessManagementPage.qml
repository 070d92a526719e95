pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Settings

// The settings page's "User Access" card: the access levels, invitations by e-mail, who is
// online now (managing roles) and the company's members with their access menus.
KitCard {
    id: root
    objectName: "accessManagementPage"

    readonly property alias cardState: access
    readonly property bool wide: width >= 1050
    // A snack bar's text for the page.
    signal notice(string text, int ms)

    implicitHeight: (access.cloudReady ? body.implicitHeight : noCloud.implicitHeight) + 44

    AccessManagementPageState {
        id: access
        onNotice: (text, ms) => root.notice(text, ms)
        onStatusQuestion: (title, text, yes) => statusDialogSlot.dialog().ask(title, text, yes)
    }

    Component.onCompleted: access.open()

    ColumnLayout {
        id: noCloud
        visible: !access.cloudReady
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 22
        spacing: 6
        Text {
            Layout.fillWidth: true
            text: AppText.uaTitle
            color: AppPalette.ink
            font.pixelSize: 18
            font.weight: Font.Black
        }
        Text {
            objectName: "accessNoCloud"
            Layout.fillWidth: true
            text: AppText.uaNoCloud
            color: AppPalette.slate
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
    }

    ColumnLayout {
        id: body
        visible: access.cloudReady
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 22
        spacing: 14

        RowLayout {
            Layout.fillWidth: true
            spacing: 14
            IconTile {
                icon: "admin_panel_settings"
                radius: 14
                accent: AppPalette.brandBlue
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Text {
                    Layout.fillWidth: true
                    text: AppText.uaTitle
                    color: AppPalette.ink
                    font.pixelSize: 18
                    font.weight: Font.Black
                }
                Text {
                    Layout.fillWidth: true
                    text: AppText.uaSubtitle
                    color: AppPalette.slate
                    font.pixelSize: 13
                    wrapMode: Text.Wrap
                }
            }
        }

        Flow {
            id: roles
            Layout.fillWidth: true
            spacing: 12
            readonly property int perRow: width >= 4 * 220 + 36 ? 4 : width >= 2 * 220 + 12 ? 2 : 1
            readonly property real chipWidth: (width - (perRow - 1) * spacing) / perRow
            // One height for the four, the tallest's.
            readonly property real chipHeight: Math.max(managerChip.implicitHeight, maintenanceChip.implicitHeight,
                                                        deskChip.implicitHeight, residentChip.implicitHeight)
            AccessRoleChip {
                id: managerChip
                width: roles.chipWidth
                height: roles.chipHeight
                icon: "business_center"
                name: AppText.levelManager
                description: AppText.uaManagerDescription
                accent: AppPalette.brandBlue
            }
            AccessRoleChip {
                id: maintenanceChip
                width: roles.chipWidth
                height: roles.chipHeight
                icon: "engineering"
                name: AppText.levelMaintenanceStaff
                description: AppText.uaMaintenanceDescription
                accent: AppPalette.steelBlue
            }
            AccessRoleChip {
                id: deskChip
                width: roles.chipWidth
                height: roles.chipHeight
                icon: "support_agent"
                name: AppText.frontDesk
                description: AppText.uaFrontDeskDescription
                accent: AppPalette.violet
            }
            AccessRoleChip {
                id: residentChip
                width: roles.chipWidth
                height: roles.chipHeight
                icon: "home"
                name: AppText.residentPortal
                description: AppText.uaResidentDescription
                accent: AppPalette.green
            }
        }

        Text {
            Layout.fillWidth: true
            Layout.topMargin: 4
            text: AppText.uaInviteUser
            color: AppPalette.ink
            font.pixelSize: 15
            font.weight: Font.Bold
        }

        GridLayout {
            Layout.fillWidth: true
            columns: root.wide ? 3 : 1
            columnSpacing: 12
            rowSpacing: 10
            AppTextField {
                id: emailField
                objectName: "accessEmailField"
                Layout.fillWidth: true
                labelAbove: true
                label: AppText.uaEmployeeEmail
                iconName: "mail"
                inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                text: access.email
                onTextEdited: access.email = text
                onAccepted: access.invite()
            }
            AppDropdown {
                objectName: "accessRoleDropdown"
                Layout.fillWidth: !root.wide
                Layout.preferredWidth: root.wide ? 185 : -1
                Layout.alignment: Qt.AlignBottom
                label: AppText.uaAccessLevel
                items: access.roleChoices
                value: access.inviteRole
                enabledField: !access.busy
                // As tall as the e-mail field beside it.
                box.topInset: 0
                box.bottomInset: 0
                onChosen: (value) => access.inviteRole = value
            }
            AppButton {
                objectName: "accessInviteButton"
                Layout.fillWidth: !root.wide
                Layout.preferredWidth: root.wide ? 160 : -1
                Layout.alignment: Qt.AlignBottom
                Layout.preferredHeight: 48
                iconName: "person_add"
                text: AppText.uaInviteCaps
                busy: access.busy
                enabled: !access.busy
                onClicked: access.invite()
            }
        }

        Text {
            objectName: "accessError"
            Layout.fillWidth: true
            visible: access.error !== ""
            text: access.error
            color: AppPalette.failureRed
            font.pixelSize: 13
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }

        AccessOnlineSection {
            Layout.fillWidth: true
            visible: access.managing
            cardState: access
        }

        BusyIndicator {
            objectName: "accessLoading"
            Layout.alignment: Qt.AlignHCenter
            visible: access.loading
            running: visible
        }

        Text {
            objectName: "accessNoMembers"
            Layout.fillWidth: true
            visible: !access.loading && access.members.count === 0
            text: AppText.uaNoMembers
            color: AppPalette.slate
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }

        ColumnLayout {
            Layout.fillWidth: true
            visible: !access.loading
            spacing: 0
            Repeater {
                model: access.members
                delegate: AccessMemberLine {
                    Layout.fillWidth: true
                    offerManager: access.ownRole !== "manager"
                    onRoleChosen: (row, role) => access.changeRole(row, role)
                    onStatusChosen: (row, status) => access.changeMemberStatus(row, status)
                }
            }
        }
    }

    DialogSlot {
        id: statusDialogSlot
        sourceComponent: Component {
            AccessStatusDialog {
                cardState: access
            }
        }
    }
}
