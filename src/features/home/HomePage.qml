import QtQuick
import QtQuick.Controls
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
// drawer frame; either shows the one module page of the shell's state.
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

    // A change of frame opens the page anew in the other frame.
    Loader {
        objectName: "shellFrame"
        anchors.fill: parent
        active: homeState.ready
        sourceComponent: root.wide ? wideFrame : narrowFrame
    }

    // Unqualified below: the shell's stacks, made by this Qt in a context of their own, refuse
    // bound components, so this file's components stay unbound and reach its ids.
    // qmllint disable unqualified
    Component {
        id: wideFrame
        WideShell {
            shell: homeState
            pageFor: root.pageFor
        }
    }

    Component {
        id: narrowFrame
        NarrowShell {
            shell: homeState
            pageFor: root.pageFor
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

    Component { id: dashboardPage; DashboardPage {} }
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
