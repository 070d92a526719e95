import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui

// The vendor contacts panel's place in the shell: its header with the show / hide button and,
// when expanded, the room for the vendor list.
Item {
    id: root
    objectName: "vendorContactsSidebar"

    // Offers adding, editing and removing vendors.
    property bool canManage: false
    // The vendor list shows under the header.
    property bool expanded: false
    // Run by the header's show / hide button.
    signal toggle()

    clip: true

    ColumnLayout {
        anchors.fill: parent
        spacing: 4

        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 34
            spacing: 8

            MaterialIcon {
                name: "storefront_outlined"
                size: 18
                color: AppPalette.brandBlue
            }

            Text {
                Layout.fillWidth: true
                text: AppText.vendorsContacts
                color: AppPalette.ink
                font.pixelSize: 13
                font.weight: Font.Bold
                elide: Text.ElideRight
            }

            ToolButton {
                id: toggleButton
                objectName: "vendorToggleButton"
                implicitWidth: 32
                implicitHeight: 32
                padding: 0
                ToolTip.visible: hovered
                ToolTip.text: root.expanded ? AppText.hideVendorContacts : AppText.showVendorContacts
                onClicked: root.toggle()
                contentItem: MaterialIcon {
                    name: root.expanded ? "expand_less" : "expand_more"
                    size: 20
                    color: AppPalette.slate
                }
            }
        }

        Text {
            objectName: "vendorListLine"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: root.expanded
            text: AppText.vendorContactsText
            color: AppPalette.slate
            font.pixelSize: 12
            wrapMode: Text.Wrap
            verticalAlignment: Text.AlignTop
        }
    }
}
