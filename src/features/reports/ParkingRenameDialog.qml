import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui

// "Edit building name": the name, filled with the current one. "Save name" and Enter give the
// trimmed text; the page decides whether anything changes.
AppDialog {
    id: root
    objectName: "renameBuildingDialog"

    signal saved(string name)

    function openWith(name) {
        nameField.text = name
        open()
        nameField.forceActiveFocus()
    }
    function save() {
        root.saved(nameField.text.trim())
        close()
    }

    maxWidth: 420
    padding: 22
    title: AppText.parkRenameTip

    contentItem: ColumnLayout { // qmllint disable deferred-property-id
        spacing: 10
        AppTextField {
            id: nameField
            objectName: "buildingNameField"
            Layout.fillWidth: true
            label: AppText.parkBuildingNameField
            hint: "Main Property"
            inputMethodHints: Qt.ImhNoPredictiveText
            onAccepted: root.save()
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Item { Layout.fillWidth: true }
            AppButton {
                objectName: "renameCancel"
                dense: true
                kind: "text"
                text: AppText.cancelLabel
                onClicked: root.leave()
            }
            AppButton {
                objectName: "renameSave"
                dense: true
                text: AppText.parkSaveName
                onClicked: root.save()
            }
        }
    }
}
