pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.WorkOrders

// Above the cards: the title and the two actions, the counters over every request of the
// company, the filters and, when nothing passes them, the empty card.
ColumnLayout {
    id: root

    required property WorkOrdersPageState pageState

    signal analyticsRequested()
    signal newRequested()

    readonly property bool wide: width >= 940

    spacing: 16

    GridLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 24
        Layout.rightMargin: 24
        Layout.topMargin: 24
        columns: root.wide ? 2 : 1
        columnSpacing: 16
        rowSpacing: 14

        AppPageHeader {
            Layout.fillWidth: true
            icon: "handyman"
            title: root.pageState.title
            subtitle: root.pageState.subtitle
        }

        Flow {
            Layout.fillWidth: !root.wide
            Layout.alignment: root.wide ? Qt.AlignRight | Qt.AlignVCenter : Qt.AlignLeft
            spacing: 10
            AppButton {
                objectName: "requestAnalyticsButton"
                kind: "outlined"
                iconName: "bar_chart"
                text: AppText.srAnalyticsButton
                onClicked: root.analyticsRequested()
            }
            AppButton {
                objectName: "newServiceRequestButton"
                iconName: "add"
                text: AppText.srNewButton
                onClicked: root.newRequested()
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 24
        Layout.rightMargin: 24
        spacing: 12
        WorkOrderMetric {
            objectName: "openCounter"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            label: AppText.srOpenCounter
            value: String(root.pageState.openCount)
            tone: WorkOrderLook.openCount
        }
        WorkOrderMetric {
            objectName: "highCounter"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            label: AppText.srHighCounter
            value: String(root.pageState.highCount)
            tone: WorkOrderLook.highCount
        }
        WorkOrderMetric {
            objectName: "totalCounter"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            label: AppText.totalCaps
            value: String(root.pageState.totalCount)
            tone: WorkOrderLook.totalCount
        }
    }

    Flow {
        objectName: "locationFilters"
        Layout.fillWidth: true
        Layout.leftMargin: 24
        Layout.rightMargin: 24
        visible: !root.pageState.residentMode
        spacing: 8
        Repeater {
            model: [{ value: "All", label: AppText.srLocationAll },
                    { value: "Apartment", label: AppText.srLocationApartments },
                    { value: "Common Area", label: AppText.srLocationCommon }]
            delegate: FilterChip {
                required property var modelData
                objectName: "locationChip-" + modelData.value
                text: modelData.label
                selected: root.pageState.locationFilter === modelData.value
                onClicked: root.pageState.locationFilter = modelData.value
            }
        }
    }

    Flow {
        objectName: "statusFilters"
        Layout.fillWidth: true
        Layout.leftMargin: 24
        Layout.rightMargin: 24
        spacing: 8
        Repeater {
            model: ["All", "Open", "In Progress", "Completed"]
            delegate: FilterChip {
                required property string modelData
                objectName: "statusChip-" + modelData
                text: WorkOrderLook.label(modelData)
                selected: root.pageState.statusFilter === modelData
                onClicked: root.pageState.statusFilter = modelData
            }
        }
    }

    SharingProblemText {
        objectName: "sharingProblem"
        Layout.fillWidth: true
        Layout.leftMargin: 24
        Layout.rightMargin: 24
        text: root.pageState.sharingProblem
    }

    KitCard {
        objectName: "noMatchCard"
        Layout.fillWidth: true
        Layout.leftMargin: 24
        Layout.rightMargin: 24
        Layout.bottomMargin: 4
        visible: root.pageState.shownCount === 0
        implicitHeight: 64
        Text {
            objectName: "noMatchText"
            anchors.fill: parent
            anchors.margins: 20
            text: AppText.srNoMatch
            color: AppPalette.slate
            font.pixelSize: 14
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
    }

    Item { implicitHeight: 0 }
}
