pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Home

// The frame of narrow windows: a slim top bar over the shell's module page, and the navigation
// drawer.
Item {
    id: root
    objectName: "narrowShell"

    required property HomePageState shell
    // The shell's module pages, shown below the top bar.
    required property Item pages

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            objectName: "narrowTopBar"
            Layout.fillWidth: true
            implicitHeight: 58
            color: "white"
            // Antialiased, as the wide frame's fills (HomePage.qml).
            antialiasing: true

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: 8
                spacing: 8

                AppIconButton {
                    objectName: "openNavigationButton"
                    iconName: "menu"
                    tip: AppText.openNavigation
                    onClicked: drawer.open()
                }

                BrandMark {
                    size: 34
                    logo: ""
                }

                DataText {
                    objectName: "narrowTitle"
                    Layout.fillWidth: true
                    text: root.shell.title
                    color: AppPalette.ink
                    font.pixelSize: 18
                    font.weight: Font.Black
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }

                AppIconButton {
                    objectName: "narrowSignOutButton"
                    iconName: "logout"
                    tip: AppText.signOut
                    iconColor: AppPalette.slate
                    onClicked: root.shell.signOut()
                }
            }

            AppDivider {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
            }
        }

        Item {
            objectName: "narrowPageArea"
            Layout.fillWidth: true
            Layout.fillHeight: true
            children: [root.pages]
        }
    }

    NavigationDrawer {
        id: drawer
        shell: root.shell
        width: root.width * 0.86
        height: root.height
        onVendorsRequested: vendorsDialogSlot.dialog().open()
    }

    DialogSlot {
        id: vendorsDialogSlot
        sourceComponent: Component {
            AppDialog {
                id: vendorsDialog
                objectName: "vendorsDialog"
                maxWidth: 380
                height: 330
                padding: 16

                VendorContactsSidebar {
                    anchors.fill: parent
                    canManage: root.shell.isManager
                    expanded: true
                    onToggle: vendorsDialog.close()
                }
            }
        }
    }
}
