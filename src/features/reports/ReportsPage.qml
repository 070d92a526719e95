import QtQuick
import QtQuick.Controls
import Korvalinde.App
import Korvalinde.Ui

// The report center's place in the shell, with the way to the parking garage manager that
// only managers get, and the tip's way to a new request, which opens a new shell at the work
// orders.
ModulePlaceholder {
    id: page
    objectName: "reportsPage"
    property bool isManager: false
    signal openParking()

    title: AppText.reports
    line: AppText.reportsPlaceholderLine

    Button {
        objectName: "openParkingButton"
        visible: page.isManager
        text: AppText.openParkingManagerCaps
        highlighted: true
        onClicked: page.openParking()
    }

    Button {
        objectName: "newRequestButton"
        text: AppText.ownRequestsNewButton
        onClicked: RootApp.showShell(4)
    }
}
