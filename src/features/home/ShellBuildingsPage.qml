import QtQuick
import QtQuick.Controls
import Korvalinde.Buildings
import Korvalinde.Incidents
import Korvalinde.Inspections
import Korvalinde.Residents
import Korvalinde.WorkOrders
import Korvalinde.Home

// The buildings module as the shell opens it, with the pages an apartment leads to.
BuildingsPage {
    id: page

    required property HomePageState shell

    onBackToInspections: page.shell.backToInspections()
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
