import QtQuick
import QtQuick.Controls
import Korvalinde

// The report center's place in the shell, with the way to the parking garage manager that
// only managers get.
ModulePlaceholder {
    id: page
    objectName: "reportsPage"
    property bool isManager: false
    signal openParking()

    title: AppText.reports
    line: "Reports and documents of the property."

    Button {
        objectName: "openParkingButton"
        visible: page.isManager
        text: "OPEN PARKING MANAGER"
        highlighted: true
        onClicked: page.openParking()
    }
}
