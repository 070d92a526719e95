import QtQuick
import QtQuick.Controls
import Korvalinde.Ui

// The parking garage manager's place in the shell. Without the right to manage it shows only
// the notice.
ModulePlaceholder {
    id: page
    objectName: "parkingGarageManagerPage"
    property bool canManage: false
    signal back()

    title: canManage ? "Parking Garage Manager" : ""
    line: canManage ? "Parking spaces, vehicles and the garage plan."
                    : "Parking management is available to managers."

    Button {
        objectName: "backToReportsButton"
        visible: page.canManage
        text: "BACK TO REPORTS"
        onClicked: page.back()
    }
}
