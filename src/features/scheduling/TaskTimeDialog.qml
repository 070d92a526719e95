import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Scheduling

// "Choose a start time": one of the half-hour times from 6:00 AM to 10:00 PM. finished() gives
// the chosen minute of day, or null when the dialog closed any other way.
AppDialog {
    id: dialog
    objectName: "taskTimeDialog"

    property var answer: null
    readonly property alias dialogState: form

    signal finished(var minuteOfDay)

    function openAt(minuteOfDay) {
        form.openAt(minuteOfDay)
        answer = null
        open()
    }

    TaskTimeDialogState { id: form }

    maxWidth: 348
    title: AppText.porterTimeTitle
    onClosed: finished(answer)

    contentItem: AppDropdown {
        objectName: "taskTimeField"
        implicitWidth: 300
        label: AppText.porterTimeLabel
        icon: "schedule"
        items: form.options
        value: String(form.selection)
        onChosen: (value) => form.selection = Number(value)
    }

    footer: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        AppButton {
            objectName: "taskTimeCancel"
            Layout.bottomMargin: 12
            dense: true
            kind: "text"
            text: AppText.cancelCaps
            onClicked: dialog.leave()
        }
        AppButton {
            objectName: "taskTimeUse"
            Layout.rightMargin: 16
            Layout.bottomMargin: 12
            dense: true
            text: AppText.porterUseTime
            onClicked: {
                dialog.answer = form.selection
                dialog.close()
            }
        }
    }
}
