import QtQuick
import Korvalinde.Reports
import Korvalinde.Home

// The reports module as the shell opens it: managers reach the parking garage from here.
ReportsPage {
    id: page

    required property HomePageState shell

    isManager: page.shell.isManager
    onOpenParking: page.shell.openParking()
}
