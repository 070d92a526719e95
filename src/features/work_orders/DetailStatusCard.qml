pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.WorkOrders

// "UPDATE STATUS": the three status tiles, wrapping on a narrow window. A resident sees the
// status alone: residents do not progress or complete requests.
KitCard {
    id: root
    objectName: "detailStatusCard"

    required property WorkOrderDetailPageState detail

    implicitHeight: column.implicitHeight + 36

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 18
        spacing: 14

        WorkOrderSectionTitle {
            icon: "sync"
            text: root.detail.showStatusTiles ? AppText.srDetailUpdateStatus : AppText.srDetailStatusCaption
        }

        Flow {
            objectName: "statusTiles"
            Layout.fillWidth: true
            visible: root.detail.showStatusTiles
            spacing: 12
            Repeater {
                model: [
                    { status: "Open", subtitle: AppText.srDetailMarkOpen, icon: "radio_button_unchecked",
                      accent: WorkOrderLook.sectionBlue },
                    { status: "In Progress", subtitle: AppText.srDetailWorkInProgress, icon: "schedule",
                      accent: WorkOrderLook.tileAmber },
                    { status: "Completed", subtitle: AppText.srDetailMarkCompleted, icon: "check",
                      accent: WorkOrderLook.tileGreen }
                ]
                delegate: DetailStatusTile {
                    required property var modelData
                    objectName: "statusTile-" + modelData.status
                    status: modelData.status
                    subtitle: modelData.subtitle
                    icon: modelData.icon
                    accent: modelData.accent
                    selected: root.detail.status === modelData.status
                    onTapped: root.detail.setStatus(modelData.status)
                }
            }
        }

        WorkOrderStatusBadge {
            objectName: "residentStatusBadge"
            visible: !root.detail.showStatusTiles
            status: root.detail.status
        }
    }
}
