pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Home

// The narrow frame's drawer: product header, building, the modules the level sees, the vendor
// contacts entry and sign-out.
Drawer {
    id: root
    objectName: "navigationDrawer"

    required property HomePageState shell
    signal vendorsRequested()

    edge: Qt.LeftEdge

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            width: parent.width
            spacing: 0

            RowLayout {
                Layout.fillWidth: true
                Layout.margins: 16
                spacing: 12

                BrandMark {
                    size: 42
                    logo: ""
                }
                Text {
                    Layout.fillWidth: true
                    text: "Korvalinde"
                    color: AppPalette.ink
                    font.pixelSize: 20
                    font.weight: Font.Black
                }
                AppIconButton {
                    objectName: "closeNavigationButton"
                    iconName: "close"
                    tip: AppText.closeNavigation
                    onClicked: root.close()
                }
            }

            DataText {
                objectName: "drawerBuildingName"
                visible: root.shell.buildingName !== ""
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.bottomMargin: 12
                text: root.shell.buildingName
                color: AppPalette.slate
                font.pixelSize: 13
                elide: Text.ElideRight
            }

            MenuSeparator { Layout.fillWidth: true }

            Repeater {
                model: root.shell.allowedIndices

                DrawerEntry {
                    required property int modelData
                    objectName: "drawerItem-" + modelData
                    Layout.fillWidth: true
                    label: root.shell.drawerTitles[modelData]
                    iconName: root.shell.moduleIcon(modelData)
                    iconColor: root.shell.moduleColor(modelData)
                    highlighted: modelData === root.shell.index
                    onClicked: {
                        root.close()
                        root.shell.select(modelData)
                    }
                }
            }

            MenuSeparator {
                visible: !root.shell.isResident
                Layout.fillWidth: true
            }

            DrawerEntry {
                objectName: "drawerVendorsEntry"
                visible: !root.shell.isResident
                Layout.fillWidth: true
                label: AppText.vendorsContacts
                iconName: "storefront_outlined"
                iconColor: AppPalette.brandBlue
                trailingIcon: "open_in_new_rounded"
                onClicked: {
                    root.close()
                    root.vendorsRequested()
                }
            }

            DrawerEntry {
                objectName: "drawerSignOutEntry"
                Layout.fillWidth: true
                label: AppText.signOut
                iconName: "logout"
                iconColor: AppPalette.slate
                onClicked: root.shell.signOut()
            }
        }
    }
}
