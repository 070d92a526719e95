import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Residents

// "Submit Service Request": category, the category's issue, priority and a description. A blank
// description is refused with a notice and the dialog stays open; "CANCEL", Escape and a click
// outside give nothing.
AppDialog {
    id: dialog
    objectName: "residentRequestDialog"

    readonly property alias form: form

    // The dialog closed with a result.
    signal submitted(ResidentRequestDialogState form)

    function begin() {
        form.reset()
        descriptionField.text = ""
        open()
    }

    function trySubmit() {
        form.description = descriptionField.text
        if (!form.submit())
            return
        close()
        dialog.submitted(form)
    }

    title: AppText.ownRequestDialogTitle
    width: Math.min(560 + leftPadding + rightPadding, parent ? parent.width - 32 : 640)
    contentHeight: fields.implicitHeight
    height: parent ? Math.min(implicitHeight, parent.height - 32) : implicitHeight

    ResidentRequestDialogState {
        id: form
        onNotice: (text, durationMs) => notice.show(text, durationMs)
    }

    ScrollView {
        id: scroll
        anchors.fill: parent
        contentWidth: availableWidth

        ColumnLayout {
            id: fields
            width: scroll.availableWidth
            spacing: 14

            AppDropdown {
                objectName: "ownRequestCategory"
                Layout.fillWidth: true
                label: AppText.ownRequestCategory
                items: form.categories
                value: form.category
                onChosen: (value) => form.category = value
            }
            AppDropdown {
                objectName: "ownRequestType"
                Layout.fillWidth: true
                label: AppText.ownRequestType
                items: form.requestTypes
                value: form.requestType
                onChosen: (value) => form.requestType = value
            }
            AppDropdown {
                objectName: "ownRequestPriority"
                Layout.fillWidth: true
                label: AppText.srPriority
                items: form.priorities
                value: form.priority
                onChosen: (value) => form.priority = value
            }
            AppTextArea {
                labelAbove: true
                id: descriptionField
                objectName: "ownRequestDescription"
                Layout.fillWidth: true
                label: AppText.ownRequestDescribe
                hint: AppText.ownRequestDescribeHint
                lines: 5
            }
        }
    }

    footer: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        AppButton {
            objectName: "ownRequestCancel"
            kind: "text"
            text: AppText.cancelCaps
            onClicked: dialog.leave()
        }
        AppButton {
            objectName: "ownRequestSubmit"
            Layout.rightMargin: 16
            Layout.bottomMargin: 12
            dense: true
            text: AppText.ownRequestSubmit
            onClicked: dialog.trySubmit()
        }
    }

    AppNoticeBar {
        id: notice
        objectName: "ownRequestDialogNotice"
    }
}
