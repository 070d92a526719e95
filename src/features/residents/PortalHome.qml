import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Residents

// The portal's one scrolling list of five cards; pulling it down reloads the notifications.
Item {
    id: root

    required property ResidentPortalPageState pageState

    signal serviceRequestsRequested()

    Flickable {
        id: flick
        objectName: "portalFlick"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 48
        // Always scrollable, so a short list can still be pulled down.
        boundsBehavior: Flickable.DragAndOvershootBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: 24
            y: 24
            width: flick.width - 48
            spacing: 18

            KitCard {
                objectName: "portalHeaderCard"
                Layout.fillWidth: true
                implicitHeight: header.implicitHeight + 40
                AppPageHeader {
                    id: header
                    anchors.fill: parent
                    anchors.margins: 20
                    icon: "home"
                    title: AppText.residentPortal
                    subtitle: AppText.residentPortalDescription
                }
            }

            PortalServiceCard {
                objectName: "portalServiceCardTop"
                Layout.fillWidth: true
                onOpenRequested: root.serviceRequestsRequested()
            }

            PortalNotificationsCard {
                Layout.fillWidth: true
                pageState: root.pageState
            }

            PortalServiceCard {
                objectName: "portalServiceCardBottom"
                Layout.fillWidth: true
                onOpenRequested: root.serviceRequestsRequested()
            }

            PortalAccessCard {
                Layout.fillWidth: true
            }
        }
    }

    PullToRefresh {
        flickable: flick
        onRefreshRequested: root.pageState.reload()
    }
}
