import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Inspections

// The hub's one scrolling list: the header, the two kinds of inspection, the monthly schedule
// and the latest completed inspections. Pulling it down reloads the three reads.
Item {
    id: root
    objectName: "inspectionsHub"

    required property InspectionsPageState hubState
    // The module cards stand side by side from this width of the page.
    readonly property bool sideBySide: width >= 900

    signal apartmentInspectionRequested()
    signal propertyInspectionRequested()
    signal apartmentHistoryRequested()
    signal propertyHistoryRequested()
    signal scheduleRequested()

    Rectangle { anchors.fill: parent; color: AppPalette.canvas }

    Flickable {
        id: flick
        objectName: "inspectionsHubList"
        anchors.fill: parent
        contentWidth: width
        contentHeight: content.implicitHeight + 48
        // Always pullable, even when everything fits.
        boundsBehavior: Flickable.DragOverBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: content
            x: 24
            y: 24
            width: flick.width - 48
            spacing: 20

            ColumnLayout {
                spacing: 4
                Text {
                    text: AppText.inspections
                    color: AppPalette.ink
                    font.pixelSize: 28
                    font.weight: Font.Bold
                }
                Text {
                    Layout.fillWidth: true
                    text: AppText.hubSubtitle
                    color: AppPalette.slate
                    font.pixelSize: 15
                    wrapMode: Text.WordWrap
                }
            }

            // The inspections the cloud refused for good, each named with the reason.
            SharingProblemText {
                objectName: "hubSharingProblem"
                Layout.fillWidth: true
                text: root.hubState.sharingProblem
            }

            GridLayout {
                objectName: "hubModuleCards"
                Layout.fillWidth: true
                columns: root.sideBySide ? 2 : 1
                columnSpacing: 20
                rowSpacing: 20

                InspectionModuleCard {
                    objectName: "apartmentModuleCard"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.fillHeight: true
                    icon: "apartment"
                    accent: AppPalette.steelBlue
                    title: AppText.hubApartmentTitle
                    description: AppText.hubApartmentText
                    count: root.hubState.apartmentCount
                    startLabel: AppText.hubStartApartment
                    historyLabel: AppText.hubViewApartments
                    onStartRequested: root.apartmentInspectionRequested()
                    onHistoryRequested: root.apartmentHistoryRequested()
                }
                InspectionModuleCard {
                    objectName: "propertyModuleCard"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.fillHeight: true
                    icon: "location_city"
                    accent: AppPalette.violet
                    title: AppText.hubPropertyTitle
                    description: AppText.hubPropertyText
                    count: root.hubState.propertyCount
                    startLabel: AppText.hubStartProperty
                    historyLabel: AppText.hubViewProperties
                    onStartRequested: root.propertyInspectionRequested()
                    onHistoryRequested: root.propertyHistoryRequested()
                }
            }

            MonthlyInspectionCard {
                Layout.fillWidth: true
                hubState: root.hubState
                onScheduleRequested: root.scheduleRequested()
                onStartRequested: root.propertyInspectionRequested()
            }

            CompletedInspectionsSection {
                Layout.fillWidth: true
                apartmentRows: root.hubState.apartmentRows
                propertyRows: root.hubState.propertyRows
                onApartmentRowTapped: root.apartmentHistoryRequested()
                onPropertyRowTapped: root.propertyHistoryRequested()
            }
        }
    }

    PullToRefresh {
        flickable: flick
        refreshing: root.hubState.busy
        onRefreshRequested: root.hubState.reload()
    }
}
