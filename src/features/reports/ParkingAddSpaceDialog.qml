import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui

// "Add parking space": the label and two switches. "Add space" does nothing while the trimmed
// label is empty.
AppDialog {
    id: root
    objectName: "addSpaceDialog"

    signal added(string label, bool accessible, bool nearEntrance)

    function openNew() {
        labelField.text = ""
        accessibleSwitch.checked = false
        nearSwitch.checked = false
        open()
        labelField.forceActiveFocus()
    }
    function add() {
        if (labelField.text.trim() === "")
            return
        root.added(labelField.text.trim(), accessibleSwitch.checked, nearSwitch.checked)
        close()
    }

    maxWidth: 420
    padding: 22
    title: AppText.parkAddSpaceTitle

    contentItem: ColumnLayout { // qmllint disable deferred-property-id
        spacing: 10
        AppTextField {
            id: labelField
            objectName: "spaceLabelField"
            Layout.fillWidth: true
            label: AppText.parkSpaceLabelField
            onAccepted: root.add()
        }
        Switch {
            id: accessibleSwitch
            objectName: "accessibleSwitch"
            text: AppText.parkAccessibleSwitch
        }
        Switch {
            id: nearSwitch
            objectName: "nearSwitch"
            text: AppText.parkNearSwitch
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Item { Layout.fillWidth: true }
            AppButton {
                objectName: "addSpaceCancel"
                dense: true
                kind: "text"
                text: AppText.cancelLabel
                onClicked: root.leave()
            }
            AppButton {
                objectName: "addSpaceConfirm"
                dense: true
                text: AppText.parkAddSpaceButton
                onClicked: root.add()
            }
        }
    }
}
