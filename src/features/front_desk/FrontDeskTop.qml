pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.FrontDesk

// Everything above the parcel rows: the header card, the three counters, the stored-list error,
// the parcels the cloud refused, and the top of the parcel section with its search and filters.
Item {
    id: root

    required property FrontDeskPageState desk
    property bool narrow: false

    signal receiveRequested()

    implicitHeight: column.implicitHeight + column.anchors.topMargin + 10

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.leftMargin: root.narrow ? 16 : 24
        anchors.rightMargin: root.narrow ? 16 : 24
        anchors.topMargin: root.narrow ? 16 : 24
        anchors.bottomMargin: 10
        spacing: 16

        FrontDeskHeader {
            Layout.fillWidth: true
            onReceiveRequested: root.receiveRequested()
        }

        Flow {
            objectName: "frontDeskMetrics"
            Layout.fillWidth: true
            spacing: 14

            MetricCard {
                objectName: "metricAwaiting"
                width: root.narrow ? (parent.width - 14) / 2 : 260
                label: AppText.fdAwaitingPickup
                value: String(root.desk.awaitingPickup)
                icon: "inventory_2"
                color: AppPalette.brandBlue
            }
            MetricCard {
                objectName: "metricToday"
                width: root.narrow ? (parent.width - 14) / 2 : 260
                label: AppText.fdReceivedToday
                value: String(root.desk.receivedToday)
                icon: "today"
                color: AppPalette.teal
            }
            MetricCard {
                objectName: "metricIssues"
                width: root.narrow ? (parent.width - 14) / 2 : 260
                label: AppText.fdNotificationIssues
                value: String(root.desk.notificationIssues)
                icon: "notification_important"
                color: root.desk.issuesColor
            }
        }

        Rectangle {
            objectName: "frontDeskError"
            Layout.fillWidth: true
            visible: root.desk.error !== ""
            implicitHeight: errorLine.implicitHeight + 24
            radius: 12
            color: AppPalette.failureFill
            border.color: AppPalette.failureLine
            DataText {
                id: errorLine
                objectName: "frontDeskErrorText"
                anchors.fill: parent
                anchors.margins: 12
                text: root.desk.error
                color: AppPalette.failureRed
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
        }

        SharingProblemText {
            objectName: "parcelSharingProblem"
            Layout.fillWidth: true
            text: root.desk.sharingProblem
            font.pixelSize: 13
        }

        SectionCard {
            objectName: "parcelSection"
            Layout.fillWidth: true
            title: AppText.fdParcelsTitle
            subtitle: AppText.fdParcelsSubtitle
            trailing: AppTextField {
                objectName: "parcelSearchField"
                countsAsInput: false
                // Wide enough for the longer Spanish hint.
                width: root.narrow ? 320 : 360
                implicitWidth: width
                labelAbove: true
                iconName: "search"
                hint: AppText.fdSearchHint
                text: root.desk.searchText
                onTextEdited: root.desk.searchText = text
            }
            child: Flow {
                objectName: "parcelFilters"
                spacing: 10
                Repeater {
                    model: root.desk.filters
                    ParcelFilterButton {
                        id: filterButton
                        required property string modelData
                        objectName: "parcelFilter-" + filterButton.modelData
                        filter: filterButton.modelData
                        count: root.desk.filterCounts[filterButton.modelData] ?? 0
                        selected: root.desk.filter === filterButton.modelData
                        accent: root.desk.filterColor(filterButton.modelData)
                        onTapped: root.desk.filter = filterButton.modelData
                    }
                }
            }
        }
    }
}
