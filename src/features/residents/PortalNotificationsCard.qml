pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Residents

// The resident's notifications: heading with the unread pill and "Mark all as read", the live
// status chip, then progress, the empty line or the tiles.
KitCard {
    id: root
    objectName: "portalNotificationsCard"

    required property ResidentPortalPageState pageState

    implicitHeight: column.implicitHeight + 40

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 20
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            MaterialIcon { name: "notifications"; size: 24; color: AppPalette.brandBlue }
            Text {
                text: AppText.packageNotifications
                color: AppPalette.ink
                font.pixelSize: 16
                font.weight: Font.Black
            }
            Rectangle {
                objectName: "portalUnreadPill"
                visible: root.pageState.unread > 0
                implicitWidth: pillText.implicitWidth + 18
                implicitHeight: 24
                radius: 12
                color: AppPalette.danger
                Text {
                    textFormat: Text.PlainText
                    id: pillText
                    objectName: "portalUnreadPillText"
                    anchors.centerIn: parent
                    text: root.pageState.unreadPill
                    color: "white"
                    font.pixelSize: 12
                    font.weight: Font.Bold
                }
            }
            Item { Layout.fillWidth: true }
            AppButton {
                objectName: "portalMarkAllRead"
                kind: "text"
                text: AppText.markAllRead
                enabled: root.pageState.unread > 0
                onClicked: root.pageState.markAllRead()
            }
        }

        Text {
            Layout.fillWidth: true
            text: AppText.packageNotificationsDescription
            color: AppPalette.slate
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }

        Rectangle {
            id: liveChip
            objectName: "portalLiveChip"
            readonly property bool live: root.pageState.connected
            implicitWidth: chipRow.implicitWidth + 24
            implicitHeight: 32
            radius: 16
            color: live ? AppPalette.alpha(AppPalette.teal, 0.12) : AppPalette.hoverFill
            border.width: 1
            border.color: live ? AppPalette.alpha(AppPalette.teal, 0.35) : AppPalette.line
            RowLayout {
                id: chipRow
                anchors.centerIn: parent
                spacing: 6
                MaterialIcon {
                    name: liveChip.live ? "cloud_done" : "cloud_off"
                    size: 18
                    color: liveChip.live ? AppPalette.teal : AppPalette.statusGrey
                }
                Text {
                    objectName: "portalLiveChipText"
                    text: liveChip.live ? AppText.liveNotificationsConnected : AppText.liveNotificationsWaiting
                    color: liveChip.live ? AppPalette.teal : AppPalette.statusGrey
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                }
            }
        }

        BusyIndicator {
            objectName: "portalLoading"
            Layout.alignment: Qt.AlignHCenter
            visible: root.pageState.busy
            running: visible
        }

        RowLayout {
            objectName: "portalEmpty"
            Layout.alignment: Qt.AlignHCenter
            visible: !root.pageState.busy && root.pageState.tiles.length === 0
            spacing: 8
            MaterialIcon { name: "notifications_none"; size: 22; color: AppPalette.hint }
            Text {
                text: AppText.noPackageNotifications
                color: AppPalette.slate
                font.pixelSize: 14
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            visible: !root.pageState.busy
            spacing: 0
            Repeater {
                model: root.pageState.busy ? [] : root.pageState.tiles
                delegate: ColumnLayout {
                    id: entry
                    required property var modelData
                    required property int index
                    Layout.fillWidth: true
                    spacing: 0
                    AppDivider {
                        objectName: "portalTileDivider"
                        visible: entry.index > 0
                        Layout.fillWidth: true
                        Layout.topMargin: 8
                        Layout.bottomMargin: 8
                    }
                    PortalNotificationTile {
                        Layout.fillWidth: true
                        tile: entry.modelData
                        onTapped: root.pageState.markRead(entry.modelData.id)
                    }
                }
            }
        }
    }
}
