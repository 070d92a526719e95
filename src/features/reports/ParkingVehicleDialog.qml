import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui

// "Vehicle details": the stored model, plate and colour (none unless one of the nine), saved
// trimmed, the plate in capitals.
AppDialog {
    id: root
    objectName: "vehicleDialog"

    property var colors: []
    property string assignmentId

    signal saved(string assignmentId, string model, string plate, string color)

    function openWith(id, fields) {
        assignmentId = id
        modelField.text = fields.model
        plateField.text = fields.plate
        colorChoice.color = fields.color
        open()
    }

    maxWidth: 460
    padding: 22
    title: AppText.parkVehicleHeading

    contentItem: ColumnLayout { // qmllint disable deferred-property-id
        spacing: 10
        AppTextField {
            id: modelField
            objectName: "vehicleModelField"
            Layout.fillWidth: true
            label: AppText.parkModelField
            hint: "Toyota Camry"
            font.capitalization: Font.Capitalize
            nextField: plateField
        }
        AppTextField {
            id: plateField
            objectName: "vehiclePlateField"
            Layout.fillWidth: true
            label: AppText.parkPlateField
            inputMethodHints: Qt.ImhUppercaseOnly
        }
        ParkingColorChoice {
            id: colorChoice
            objectName: "vehicleColor"
            colors: root.colors
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Item { Layout.fillWidth: true }
            AppButton {
                objectName: "vehicleCancel"
                dense: true
                kind: "text"
                text: AppText.cancelLabel
                onClicked: root.leave()
            }
            AppButton {
                objectName: "vehicleSave"
                dense: true
                text: AppText.parkSaveVehicle
                onClicked: {
                    root.saved(root.assignmentId, modelField.text.trim(), plateField.text.trim().toUpperCase(),
                               colorChoice.color)
                    root.close()
                }
            }
        }
    }
}
