pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.Auth
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Home

// The wide frame's sidebar: product header, company card, level chip, the modules the level
// sees, the vendor contacts panel and the footer. Every flag and action belongs to the shell.
Rectangle {
    id: root
    objectName: "shellSidebar"

    required property HomePageState shell
    readonly property bool collapsed: shell.sidebarCollapsed

    width: collapsed ? 76 : 248
    Behavior on width { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }
    radius: 22
    color: "white"
    border.width: 1
    border.color: AppPalette.line
    clip: true

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: root.collapsed ? 10 : 14
        spacing: 10

        SidebarHeader {
            Layout.fillWidth: true
            collapsed: root.collapsed
            onToggle: root.shell.toggleSidebarCollapsed()
        }

        SidebarCompanyCard {
            Layout.fillWidth: true
            collapsed: root.collapsed
            companyName: root.shell.companyName
            buildingName: root.shell.buildingName
            logo: root.shell.logoBase64
        }

        // The longest label, "Front Desk / Concierge", and the caption just fit the expanded width.
        RowLayout {
            objectName: "levelChipRow"
            visible: !root.collapsed
            Layout.fillWidth: true
            spacing: 6

            Rectangle {
                objectName: "levelChip"
                implicitWidth: chipRow.implicitWidth + 12
                implicitHeight: 28
                radius: 10
                color: AppPalette.hoverFill
                border.width: 1
                border.color: AppPalette.line
                Layout.maximumWidth: 160

                Row {
                    id: chipRow
                    anchors.centerIn: parent
                    spacing: 5
                    MaterialIcon {
                        name: "verified_user"
                        size: 15
                        color: AppPalette.brandBlue
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "levelChipLabel"
                        text: root.shell.levelLabel
                        color: AppPalette.ink
                        font.pixelSize: 11
                        font.weight: Font.Bold
                        elide: Text.ElideRight
                        width: Math.min(implicitWidth, 124)
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }

            Text {
                Layout.fillWidth: true
                text: AppText.workspaceCaps
                elide: Text.ElideRight
                color: AppPalette.slate
                font.pixelSize: 10
                font.weight: Font.Black
                font.letterSpacing: 0.8
            }
        }

        ListView {
            id: moduleList
            objectName: "sidebarModuleList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 4
            boundsBehavior: Flickable.StopAtBounds
            model: root.shell.allowedIndices
            ScrollBar.vertical: ScrollBar {
                id: moduleScroll
                objectName: "sidebarScrollBar"
                policy: ScrollBar.AsNeeded
            }

            // The chosen module stays in view, also after the sidebar changes its width.
            function showSelected() {
                const row = root.shell.allowedRow()
                if (row >= 0)
                    positionViewAtIndex(row, ListView.Contain)
            }
            Component.onCompleted: showSoon.restart()
            Connections {
                target: root.shell
                function onPageChanged() { showSoon.restart() }
                function onLevelChanged() { showSoon.restart() }
                // Once the items have their new height.
                function onSidebarCollapsedChanged() { afterResize.restart() }
            }
            // Once the list has taken in the change.
            Timer {
                id: showSoon
                interval: 0
                onTriggered: moduleList.showSelected()
            }
            Timer {
                id: afterResize
                interval: 200
                onTriggered: moduleList.showSelected()
            }

            delegate: SidebarItem {
                required property int modelData
                objectName: "sidebarItem-" + modelData
                // Items end where the scroll bar begins, so it never covers a label or the selection bar.
                width: moduleList.width - (moduleScroll.visible ? moduleScroll.width : 0)
                label: root.shell.titleValues[modelData]
                iconName: root.shell.moduleIcon(modelData)
                color: root.shell.moduleColor(modelData)
                selected: modelData === root.shell.index
                collapsed: root.collapsed
                onClicked: root.shell.select(modelData)
            }
        }

        VendorContactsSidebar {
            visible: !root.collapsed && !root.shell.isResident
            Layout.fillWidth: true
            Layout.preferredHeight: expanded ? 162 : 38
            canManage: root.shell.isManager
            expanded: root.shell.vendorsExpanded
            onToggle: root.shell.toggleVendorsExpanded()
        }

        AppDivider {
            Layout.fillWidth: true
        }

        RowLayout {
            objectName: "sidebarFooter"
            visible: !root.collapsed
            Layout.fillWidth: true
            spacing: 6

            Item {
                Layout.fillWidth: true
                implicitHeight: chip.implicitHeight
                clip: true

                SaasStatusChip {
                    id: chip
                    anchors.verticalCenter: parent.verticalCenter
                    // Scaled down to fit beside the sign-out button.
                    scale: Math.min(1, parent.width / Math.max(1, implicitWidth))
                    transformOrigin: Item.Left
                }
            }

            AppIconButton {
                objectName: "sidebarSignOutButton"
                tipBeside: true
                implicitWidth: 42
                implicitHeight: 42
                iconName: "logout"
                tip: AppText.signOut
                iconColor: AppPalette.slate
                onClicked: root.shell.signOut()
            }
        }

        AppIconButton {
            objectName: "sidebarFooterExpandButton"
            tipBeside: true
            visible: root.collapsed
            Layout.alignment: Qt.AlignHCenter
            iconName: "chevron_right"
            tip: AppText.expandSidebar
            onClicked: root.shell.toggleSidebarCollapsed()
        }
    }
}
