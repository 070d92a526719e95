import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Scheduling

// Adds one entry to the weekly schedule or edits one: the person, work group, date, times, type,
// status and notes, written to the company cloud on SAVE. Nothing closes it while it saves, and
// only the notes stay editable then. The page hears editorClosed(true) after a save, else false.
AppDialog {
    id: root
    objectName: "scheduleEditorDialog"

    required property MaintenanceSchedulePageState page
    readonly property alias dialogState: form
    property bool answered: false

    function openFor(date, entry, staffKey) {
        form.openFor(root.page, date, entry, staffKey)
        notesField.text = form.notes
        answered = false
        open()
    }
    function finish(saved) {
        answered = true
        close()
        root.page.editorClosed(saved)
    }

    ScheduleEditorDialogState {
        id: form
        onSaved: root.finish(true)
    }

    maxWidth: 540
    height: Math.min(implicitHeight, parent ? parent.height - 32 : implicitHeight)
    closePolicy: form.busy || holdsInput ? Popup.NoAutoClose : Popup.CloseOnEscape | Popup.CloseOnPressOutside
    title: form.title
    errorItem: editorErrorText
    padding: 22
    onClosed: if (!answered) root.page.editorClosed(false)

    content: ColumnLayout {
        spacing: 12

        Flickable {
            Layout.fillWidth: true
            Layout.fillHeight: true
            implicitHeight: fields.implicitHeight
            contentHeight: fields.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: fields
                width: parent.width
                spacing: 12

                AppDropdown {
                    objectName: "editorStaff"
                    Layout.fillWidth: true
                    label: AppText.schedStaffMemberLabel
                    labelColor: AppPalette.slate
                    labelWeight: Font.DemiBold
                    icon: "person"
                    items: form.staffItems
                    value: form.staffKey
                    enabledField: !form.busy
                    onChosen: (value) => form.staffKey = value
                }
                AppDropdown {
                    objectName: "editorPosition"
                    Layout.fillWidth: true
                    label: AppText.schedPositionLabel
                    labelColor: AppPalette.slate
                    labelWeight: Font.DemiBold
                    icon: "badge"
                    items: form.positionItems
                    value: form.position
                    enabledField: !form.busy
                    onChosen: (value) => form.position = value
                }
                ScheduleTimeLine {
                    objectName: "editorDate"
                    Layout.fillWidth: true
                    label: AppText.schedDateLabel
                    iconName: "calendar_today"
                    text: form.dateText
                    active: !form.busy
                    onTapped: datePicker.openAt(new Date(form.year, form.month - 1, form.day))
                }
                RowLayout {
                    objectName: "editorTimes"
                    visible: form.showTimes
                    Layout.fillWidth: true
                    spacing: 12
                    ScheduleTimeLine {
                        objectName: "editorStart"
                        Layout.fillWidth: true
                        label: AppText.schedStartLabel
                        iconName: "schedule"
                        text: form.startText
                        active: !form.busy
                        onTapped: startPicker.openAt(form.startHour, form.startMinute)
                    }
                    ScheduleTimeLine {
                        objectName: "editorEnd"
                        Layout.fillWidth: true
                        label: AppText.schedEndLabel
                        iconName: "schedule"
                        text: form.endText
                        active: !form.busy
                        onTapped: endPicker.openAt(form.endHour, form.endMinute)
                    }
                }
                AppDropdown {
                    objectName: "editorType"
                    Layout.fillWidth: true
                    label: AppText.schedTypeLabel
                    labelColor: AppPalette.slate
                    labelWeight: Font.DemiBold
                    icon: "event_note"
                    items: form.typeItems
                    value: form.type
                    enabledField: !form.busy
                    onChosen: (value) => form.type = value
                }
                AppDropdown {
                    objectName: "editorStatus"
                    Layout.fillWidth: true
                    label: AppText.statusLabel
                    labelColor: AppPalette.slate
                    labelWeight: Font.DemiBold
                    icon: "flag"
                    items: form.statusItems
                    value: form.status
                    enabledField: !form.busy
                    onChosen: (value) => form.status = value
                }
                AppTextArea {
                    id: notesField
                    objectName: "editorNotes"
                    Layout.fillWidth: true
                    labelAbove: true
                    labelColor: AppPalette.slate
                    labelWeight: Font.DemiBold
                    label: AppText.notes
                    hint: AppText.schedNotesHint
                    lines: 3
                    onTextChanged: form.notes = text
                }
                DataText {
                    id: editorErrorText
                    objectName: "editorError"
                    Layout.fillWidth: true
                    visible: form.error !== ""
                    text: form.error
                    color: AppPalette.danger
                    font.pixelSize: 13
                    font.weight: Font.Bold
                    wrapMode: Text.Wrap
                }
                Text {
                    Layout.fillWidth: true
                    text: AppText.schedOvernightTip
                    color: AppPalette.slate
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Item { Layout.fillWidth: true }
            AppButton {
                objectName: "editorCancel"
                dense: true
                kind: "text"
                enabled: !form.busy
                text: AppText.cancelCaps
                onClicked: root.leave()
            }
            AppButton {
                objectName: "editorSave"
                dense: true
                enabled: !form.busy
                busy: form.busy
                iconName: "save"
                text: form.busy ? AppText.piSaving : AppText.saveCaps
                onClicked: form.save()
            }
        }

        // Popups, not items: they take no place in the layout, and they are in the window with it.
        AppDatePicker {
            id: datePicker
            objectName: "editorDatePicker"
            languageCode: AppText.languageCode
            firstDate: new Date(2020, 0, 1)
            lastDate: new Date(2100, 0, 1)
            onPicked: (year, month, day) => form.pickDate(year, month, day)
        }
        AppTimePicker {
            id: startPicker
            objectName: "editorStartPicker"
            title: AppText.timePickerTitle
            acceptText: AppText.timePickerOk
            cancelText: AppText.cancelCaps
            use24Hour: form.use24Hour
            onPicked: (hour, minute) => form.pickStart(hour, minute)
        }
        AppTimePicker {
            id: endPicker
            objectName: "editorEndPicker"
            title: AppText.timePickerTitle
            acceptText: AppText.timePickerOk
            cancelText: AppText.cancelCaps
            use24Hour: form.use24Hour
            onPicked: (hour, minute) => form.pickEnd(hour, minute)
        }
    }
}
