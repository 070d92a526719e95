import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui

// One amenity: its room icon (blue when active, grey when not), name and description, "RESERVE"
// when active, and the manager's menu.
KitCard {
    id: root

    // id, name, subtitle, active
    property var amenity: ({})
    property bool canManage: false
    property bool busy: false
    readonly property bool active: amenity.active === true

    signal reserveRequested(string id)
    signal editRequested(string id)
    signal toggleRequested(string id)

    objectName: "amenityCard_" + amenity.name
    implicitHeight: row.implicitHeight + 32

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 16
        spacing: 14

        Rectangle {
            implicitWidth: 44
            implicitHeight: 44
            radius: 22
            color: root.active ? AppPalette.paleBlue : AppPalette.disabledFill
            MaterialIcon {
                anchors.centerIn: parent
                name: "meeting_room"
                color: root.active ? AppPalette.brandBlue : AppPalette.statusGrey
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            DataText {
                Layout.fillWidth: true
                text: root.amenity.name
                color: AppPalette.ink
                font.pixelSize: 16
                font.weight: Font.Bold
                elide: Text.ElideRight
            }
            DataText {
                objectName: "amenitySubtitle"
                Layout.fillWidth: true
                text: root.amenity.subtitle
                color: AppPalette.slate
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
        }
        AppButton {
            objectName: "reserveButton"
            visible: root.active
            enabled: !root.busy
            dense: true
            kind: "outlined"
            text: AppText.amReserve
            onClicked: root.reserveRequested(root.amenity.id)
        }
        ToolButton {
            id: menuButton
            objectName: "manageAmenityButton"
            visible: root.canManage
            enabled: !root.busy
            ToolTip.visible: hovered
            ToolTip.text: AppText.amManageTooltip
            onClicked: menu.open()
            contentItem: MaterialIcon {
                name: "more_vert"
                color: menuButton.enabled ? AppPalette.slate : AppPalette.hint
            }
            AppMenu {
                id: menu
                objectName: "manageAmenityMenu"
                y: menuButton.height
                MenuItem {
                    objectName: "editAmenityItem"
                    text: AppText.amEditAmenity
                    onTriggered: root.editRequested(root.amenity.id)
                }
                MenuItem {
                    objectName: "toggleAmenityItem"
                    text: root.active ? AppText.amDeactivate : AppText.amReactivate
                    onTriggered: root.toggleRequested(root.amenity.id)
                }
            }
        }
    }
}
