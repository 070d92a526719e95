import QtQuick
import Korvalinde.Reports
import Korvalinde.WorkOrders
import Korvalinde.Home

// The reports module as the shell opens it: managers reach the parking garage from here; the
// work orders and analytics come from their own module.
ReportsPage {
    id: page

    required property HomePageState shell

    isManager: page.shell.isManager
    onOpenParking: page.shell.openParking()
    workOrdersPage: Component { WorkOrdersPage {} }
    analyticsPage: Component { ServiceRequestAnalyticsPage {} }
}
