import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Scheduling

// "Name Porter n": the porter's real name. finished() gives the trimmed name, or null when the
// dialog closed without saving. Enter in the field saves.
AppDialog {
    id: dialog
    objectName: "porterNameDialog"

    property var answer: null
    readonly property alias dialogState: form

    signal finished(var name)

    function openFor(porterNumber, currentName) {
        form.openFor(porterNumber, currentName)
        nameField.text = form.name
        answer = null
        open()
        nameField.forceActiveFocus()
    }

    function save() {
        const name = form.save()
        if (name === null || name === undefined)
            return
        answer = name
        close()
    }

    PorterNameDialogState { id: form }

    maxWidth: 400
    title: AppText.porterNameTitle.arg(form.porterNumber)
    onClosed: finished(answer)

    // The ids inside make this assignment immediate; the style has no content item to defer to.
    contentItem: ColumnLayout { // qmllint disable deferred-property-id
        spacing: 4

        AppTextField {
            id: nameField
            objectName: "porterNameField"
            Layout.fillWidth: true
            label: AppText.porterNameLabel
            hint: AppText.porterNameHint
            iconName: "person"
            maximumLength: PorterNameDialogState.NameLimit
            onTextChanged: form.name = text
            onAccepted: dialog.save()
        }
        RowLayout {
            Layout.fillWidth: true
            DataText {
                objectName: "porterNameError"
                Layout.fillWidth: true
                visible: form.nameError !== ""
                text: form.nameError
                color: AppPalette.danger
                font.pixelSize: 12
                wrapMode: Text.Wrap
            }
            Item { Layout.fillWidth: true; visible: form.nameError === "" }
            Text {
                textFormat: Text.PlainText
                objectName: "porterNameCounter"
                text: nameField.length + "/" + PorterNameDialogState.NameLimit
                color: AppPalette.slate
                font.pixelSize: 12
            }
        }
    }

    footer: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        AppButton {
            objectName: "porterNameCancel"
            Layout.bottomMargin: 12
            dense: true
            kind: "text"
            text: AppText.cancelCaps
            onClicked: dialog.leave()
        }
        AppButton {
            objectName: "porterNameSave"
            Layout.rightMargin: 16
            Layout.bottomMargin: 12
            dense: true
            text: AppText.porterSaveName
            onClicked: dialog.save()
        }
    }
}
