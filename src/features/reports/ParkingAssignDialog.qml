import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui

// "Assign space …": the resident (nothing chosen at first), the two access needs, the vehicle
// and a practical note. "Assign space" waits for a resident.
AppDialog {
    id: root
    objectName: "assignSpaceDialog"

    property var residents: []
    property var colors: []
    property string spaceId
    property string spaceLabel
    property string residentId

    signal assigned(string spaceId, var draft)

    function openFor(id, label) {
        spaceId = id
        spaceLabel = label
        residentId = ""
        accessibleSwitch.checked = false
        nearSwitch.checked = false
        modelField.text = ""
        plateField.text = ""
        colorChoice.color = ""
        noteField.text = ""
        open()
    }
    function assign() {
        if (residentId === "")
            return
        root.assigned(spaceId, {
            residentId: residentId,
            needsAccessible: accessibleSwitch.checked,
            needsNearEntrance: nearSwitch.checked,
            note: noteField.text.trim(),
            model: modelField.text.trim(),
            plate: plateField.text.trim().toUpperCase(),
            color: colorChoice.color
        })
        close()
    }

    maxWidth: 520
    padding: 22
    title: AppText.parkAssignTitle.arg(root.spaceLabel)

    contentItem: ScrollView { // qmllint disable deferred-property-id
        id: scroller
        implicitHeight: Math.min(form.implicitHeight, (root.parent ? root.parent.height : 800) - 220)
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            id: form
            width: scroller.availableWidth
            spacing: 10

            AppDropdown {
                objectName: "residentChoice"
                Layout.fillWidth: true
                label: AppText.amResidentLabel
                items: root.residents
                value: root.residentId
                onChosen: (v) => root.residentId = v
            }
            Switch {
                id: accessibleSwitch
                objectName: "needsAccessibleSwitch"
                text: AppText.parkNeedsAccessible
            }
            Text {
                Layout.fillWidth: true
                Layout.leftMargin: 8
                text: AppText.parkNoMedical
                color: AppPalette.slate
                font.pixelSize: 12
                wrapMode: Text.Wrap
            }
            Switch {
                id: nearSwitch
                objectName: "needsNearSwitch"
                text: AppText.parkNeedsNear
            }
            Rectangle {
                Layout.fillWidth: true
                height: 1
                color: AppPalette.line
            }
            Text {
                text: AppText.parkVehicleHeading
                color: AppPalette.ink
                font.pixelSize: 15
                font.weight: Font.Bold
            }
            AppTextField {
                id: modelField
                objectName: "modelField"
                Layout.fillWidth: true
                label: AppText.parkModelField
                hint: "Toyota Camry"
                font.capitalization: Font.Capitalize
                nextField: plateField
            }
            AppTextField {
                id: plateField
                objectName: "plateField"
                Layout.fillWidth: true
                label: AppText.parkPlateField
                inputMethodHints: Qt.ImhUppercaseOnly
            }
            ParkingColorChoice {
                id: colorChoice
                objectName: "assignColor"
                colors: root.colors
            }
            AppTextArea {
                id: noteField
                objectName: "noteField"
                Layout.fillWidth: true
                label: AppText.parkNoteField
                lines: 2
            }
        }
    }

    // Below the scrolling form, so that a short window never hides the buttons.
    footer: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        AppButton {
            objectName: "assignCancel"
            Layout.bottomMargin: 16
            dense: true
            kind: "text"
            text: AppText.cancelLabel
            onClicked: root.leave()
        }
        AppButton {
            objectName: "assignConfirm"
            Layout.rightMargin: 22
            Layout.bottomMargin: 16
            dense: true
            enabled: root.residentId !== ""
            text: AppText.parkAssignButton
            onClicked: root.assign()
        }
    }
}
