import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Buildings
import Korvalinde.Dashboard
import Korvalinde.Incidents
import Korvalinde.FrontDesk
import Korvalinde.Inspections
import Korvalinde.Reports
import Korvalinde.Residents
import Korvalinde.Scheduling
import Korvalinde.Settings
import Korvalinde.WorkOrders
import Korvalinde.Ui
import Korvalinde.Home

// The signed-in shell, opened at a module. Wide windows get the sidebar frame, narrow ones the
// drawer frame; either shows the one stack of module pages, which outlives a change of frame, so
// the page open and what was typed on it stay. Leaving a page with unsaved input asks here.
Rectangle {
    id: root
    objectName: "homeShell"

    // The module to open.
    property int initialIndex: 0
    readonly property alias shellState: homeState
    readonly property bool wide: width >= 1080

    color: AppPalette.canvas

    HomePageState {
        id: homeState
        initialIndex: root.initialIndex
    }

    BusyIndicator {
        objectName: "shellProgress"
        anchors.centerIn: parent
        visible: !homeState.ready
        running: visible
    }

    Loader {
        objectName: "shellFrame"
        anchors.fill: parent
        active: homeState.ready
        sourceComponent: root.wide ? wideFrame : narrowFrame
    }

    // The module page, which cross-fades when the module changes. The frame shown takes it into
    // its page area.
    StackView {
        id: modulePages
        objectName: "shellPageHost"
        anchors.fill: parent
        visible: parent !== root
        clip: true

        property string key

        replaceEnter: Transition {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 180; easing.type: Easing.OutCubic }
        }
        replaceExit: Transition {
            NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 180; easing.type: Easing.OutCubic }
        }

        function show() {
            if (!homeState.ready || (key === homeState.pageKey && depth > 0))
                return
            key = homeState.pageKey
            if (depth === 0)
                push(root.pageFor(key), {}, StackView.Immediate)
            else
                replace(root.pageFor(key))
        }

        Component.onCompleted: show()
        Connections {
            target: homeState
            function onPageChanged() { modulePages.show() }
            function onLevelChanged() { modulePages.show() }
        }
    }

    // "Discard the unsaved inspection?" before a way out drops what was typed.
    AppDialog {
        id: discardDialog
        objectName: "discardDialog"
        maxWidth: 460
        padding: 22

        property bool discard: false

        onClosed: LeaveGuard.answer(discard)

        Connections {
            target: LeaveGuard
            function onAsked() {
                discardDialog.discard = false
                discardDialog.open()
            }
        }

        contentItem: ColumnLayout {
            spacing: 18
            Text {
                objectName: "discardQuestion"
                Layout.fillWidth: true
                text: LeaveGuard.question
                color: AppPalette.ink
                font.pixelSize: 16
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Item { Layout.fillWidth: true }
                AppButton {
                    objectName: "keepInputButton"
                    dense: true
                    kind: "text"
                    brand: AppPalette.steelBlue
                    text: AppText.noKeepCaps
                    onClicked: discardDialog.close()
                }
                AppButton {
                    objectName: "discardInputButton"
                    dense: true
                    brand: AppPalette.danger
                    text: AppText.yesDiscardCaps
                    onClicked: {
                        discardDialog.discard = true
                        discardDialog.close()
                    }
                }
            }
        }
    }

    // Unqualified below: the shell's stacks, made by this Qt in a context of their own, refuse
    // bound components, so this file's components stay unbound and reach its ids.
    // qmllint disable unqualified
    Component {
        id: wideFrame
        WideShell {
            shell: homeState
            pages: modulePages
        }
    }

    Component {
        id: narrowFrame
        NarrowShell {
            shell: homeState
            pages: modulePages
        }
    }

    function pageFor(key) {
        const pages = {
            "dashboard": dashboardPage,
            "residents": residentsPage,
            "buildings": buildingsPage,
            "inspections": inspectionsPage,
            "workorders": workOrdersPage,
            "maintenance-schedule": schedulePage,
            "front-desk": frontDeskPage,
            "reports": reportsPage,
            "parking-manager": parkingPage,
            "settings": settingsPage,
            "resident-portal": residentPortalPage,
            "module-10": cleaningInventoryPage,
            "module-11": equipmentInventoryPage,
            "module-12": amenitiesPage
        }
        return pages[key] !== undefined ? pages[key] : dashboardPage
    }

    Component {
        id: dashboardPage
        DashboardPage {
            directorySyncCard: Component { CloudDirectorySyncCard {} }
        }
    }
    Component { id: residentsPage; ResidentDirectoryPage {} }
    Component {
        id: buildingsPage
        BuildingsPage {
            onBackToInspections: homeState.backToInspections()
            // A resident of an apartment's profile opens on the buildings page's own stack.
            residentProfilePage: Component {
                ResidentProfilePage {
                    property string residentId
                    onCloseRequested: StackView.view.pop()
                }
            }
            // An apartment's "OPEN WORK ORDERS": that apartment's requests, closed by its bar.
            workOrdersPage: Component {
                WorkOrdersPage {
                    onCloseRequested: StackView.view.pop()
                }
            }
            inspectionHistoryPage: Component { InspectionHistoryPage {} }
            newInspectionPage: Component { NewInspectionPage {} }
            inspectionPicker: Component { ApartmentInspectionPicker {} }
            incidentReportsPage: Component { IncidentReportsPage {} }
        }
    }
    Component { id: inspectionsPage; InspectionsPage {} }
    Component {
        id: workOrdersPage
        WorkOrdersPage {}
    }
    Component { id: schedulePage; MaintenanceSchedulePage {} }
    Component { id: frontDeskPage; FrontDeskPage {} }
    Component {
        id: reportsPage
        ReportsPage {
            isManager: homeState.isManager
            onOpenParking: homeState.openParking()
        }
    }
    Component {
        id: parkingPage
        ParkingGarageManagerPage {
            canManage: homeState.isManager
            onBack: homeState.closeParking()
        }
    }
    Component { id: settingsPage; SettingsPage {} }
    Component { id: residentPortalPage; ResidentPortalPage {} }
    Component {
        id: cleaningInventoryPage
        InventoryCenterPage { inventoryType: "Cleaning Supplies" }
    }
    Component {
        id: equipmentInventoryPage
        InventoryCenterPage { inventoryType: "Maintenance Tools & Equipment" }
    }
    Component {
        id: amenitiesPage
        AmenityReservationsPage {
            canManageAmenities: homeState.isManager
            staffMode: homeState.staffMode
        }
    }
    // qmllint enable unqualified
}
