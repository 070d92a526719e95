import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Residents

// "Add amenity" / "Edit amenity": name (checked when saving) and description. Saving hands both
// to the page; "CANCEL" changes nothing.
AppDialog {
    id: root
    objectName: "amenityEditDialog"

    property AmenityReservationsPageState pageState: null
    // Empty when adding.
    property string amenityId
    property string nameError
    // Why the last save was refused; cleared by the next attempt.
    property string saveProblem

    function openFor(id) {
        amenityId = id
        const fields = pageState.amenityFields(id)
        nameField.text = fields.name
        descriptionField.text = fields.description
        nameError = ""
        saveProblem = ""
        open()
        nameField.input.forceActiveFocus()
    }
    function save() {
        nameError = pageState.amenityNameError(nameField.text)
        saveProblem = ""
        if (nameError !== "")
            return
        // Refused at once (no cloud to keep it): the dialog stays with what was typed.
        const problem = pageState.saveAmenity(amenityId, nameField.text, descriptionField.text)
        if (problem !== "") {
            saveProblem = problem
            return
        }
        close()
    }

    maxWidth: 380
    closePolicy: holdsInput ? Popup.NoAutoClose : Popup.CloseOnEscape
    title: amenityId === "" ? AppText.amAddTitle : AppText.amEditAmenity
    padding: 22

    // The ids inside make this assignment immediate; the style has no content item to defer to.
    contentItem: ColumnLayout { // qmllint disable deferred-property-id
        spacing: 10

        LimitedTextArea {
            id: nameField
            objectName: "amenityName"
            Layout.fillWidth: true
            label: AppText.amNameLabel
            limit: 100
        }
        Text {
            textFormat: Text.PlainText
            objectName: "amenityNameError"
            Layout.fillWidth: true
            visible: root.nameError !== ""
            text: root.nameError
            color: AppPalette.danger
            font.pixelSize: 13
        }
        LimitedTextArea {
            id: descriptionField
            objectName: "amenityDescription"
            Layout.fillWidth: true
            label: AppText.amDescriptionLabel
            lines: 2
            limit: 300
        }
        Text {
            textFormat: Text.PlainText
            objectName: "amenitySaveProblem"
            Layout.fillWidth: true
            visible: root.saveProblem !== ""
            text: root.saveProblem
            color: AppPalette.danger
            font.pixelSize: 13
            wrapMode: Text.WordWrap
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Item { Layout.fillWidth: true }
            AppButton {
                objectName: "amenityEditCancel"
                dense: true
                kind: "text"
                text: AppText.cancelCaps
                onClicked: root.leave()
            }
            AppButton {
                objectName: "amenityEditSave"
                dense: true
                text: root.amenityId === "" ? AppText.amAddAmenity : AppText.saveChanges
                onClicked: root.save()
            }
        }
    }
}
