import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Scheduling

// "Add task to library" or "Edit task": the task's name and its instructions. finished() gives
// {title, details}, trimmed, or null when the dialog closed without saving.
AppDialog {
    id: dialog
    objectName: "taskTemplateDialog"

    property var answer: null
    readonly property alias dialogState: form

    signal finished(var draft)

    // A template row to edit, or null to add one.
    function openWith(templateRow) {
        form.openWith(templateRow)
        nameField.text = form.title
        notesField.text = form.details
        answer = null
        open()
        nameField.forceActiveFocus()
    }

    function save() {
        const draft = form.save()
        if (draft === null || draft === undefined)
            return
        answer = draft
        close()
    }

    TaskTemplateDialogState { id: form }

    maxWidth: 490
    title: form.editing ? AppText.porterEditTaskTitle : AppText.porterAddTaskTitle
    onClosed: finished(answer)

    // The ids inside make this assignment immediate; the style has no content item to defer to.
    contentItem: ColumnLayout { // qmllint disable deferred-property-id
        spacing: 4

        AppTextField {
            id: nameField
            objectName: "taskTemplateName"
            Layout.fillWidth: true
            label: AppText.porterTaskNameLabel
            hint: AppText.porterTaskNameHint
            iconName: "checklist"
            maximumLength: TaskTemplateDialogState.TitleLimit
            onTextChanged: form.title = text
        }
        RowLayout {
            Layout.fillWidth: true
            DataText {
                objectName: "taskTemplateNameError"
                Layout.fillWidth: true
                visible: form.titleError !== ""
                text: form.titleError
                color: AppPalette.danger
                font.pixelSize: 12
                wrapMode: Text.Wrap
            }
            Item { Layout.fillWidth: true; visible: form.titleError === "" }
            Text {
                textFormat: Text.PlainText
                objectName: "taskTemplateNameCounter"
                text: nameField.length + "/" + TaskTemplateDialogState.TitleLimit
                color: AppPalette.slate
                font.pixelSize: 12
            }
        }
        AppTextArea {
            id: notesField
            objectName: "taskTemplateNotes"
            Layout.fillWidth: true
            Layout.topMargin: 8
            label: AppText.porterTaskNotesLabel
            hint: AppText.porterTaskNotesHint
            lines: Math.min(5, Math.max(3, notesField.lineCount))
            onTextChanged: {
                if (notesField.length > TaskTemplateDialogState.DetailsLimit) {
                    const at = notesField.cursorPosition
                    notesField.text = notesField.text.substring(0, TaskTemplateDialogState.DetailsLimit)
                    notesField.cursorPosition = Math.min(at, TaskTemplateDialogState.DetailsLimit)
                }
                form.details = notesField.text
            }
        }
        Text {
            textFormat: Text.PlainText
            objectName: "taskTemplateNotesCounter"
            Layout.alignment: Qt.AlignRight
            text: notesField.length + "/" + TaskTemplateDialogState.DetailsLimit
            color: AppPalette.slate
            font.pixelSize: 12
        }
    }

    footer: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        AppButton {
            objectName: "taskTemplateCancel"
            Layout.bottomMargin: 12
            dense: true
            kind: "text"
            text: AppText.cancelCaps
            onClicked: dialog.leave()
        }
        AppButton {
            objectName: "taskTemplateSave"
            Layout.rightMargin: 16
            Layout.bottomMargin: 12
            dense: true
            iconName: "library_add"
            text: AppText.porterSaveToLibrary
            onClicked: dialog.save()
        }
    }
}
