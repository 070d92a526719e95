import QtQuick
import Korvalinde.Parking
import Korvalinde.Home

// The parking garage manager as the shell opens it from the reports.
ParkingGarageManagerPage {
    id: page

    required property HomePageState shell

    canManage: page.shell.isManager
    onBack: page.shell.closeParking()
}
