import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Residents

// "New amenity reservation": amenity, resident (staff), date, start, duration and notes, opened
// with the page's first choices. "RESERVE" hands the choices to the page, and the dialog stays
// open with the reason when they cannot be booked; "CANCEL" changes nothing.
AppDialog {
    id: root
    objectName: "amenityBookingDialog"

    property AmenityReservationsPageState pageState: null
    property var choices: ({})
    property string amenityId
    property string residentId
    property int year: 2000
    property int month: 1
    property int day: 1
    property int hour: 0
    property int minute: 0
    property int hours: 1
    // Why the last "RESERVE" was refused; cleared by the next choice of a date or time.
    property string problem

    // {value, label} choices for the drop-downs from the page's maps.
    function choicesOf(list, labelKey) {
        return list !== undefined ? list.map((c) => ({ value: String(c.id), label: c[labelKey] })) : []
    }
    function openWith(first) {
        choices = first
        amenityId = first.amenityId
        residentId = first.residentId
        year = first.year
        month = first.month
        day = first.day
        hour = first.hour
        minute = first.minute
        hours = first.hours
        notesField.text = ""
        problem = ""
        open()
    }
    function reserve() {
        const draft = { amenityId: amenityId, residentId: residentId, year: year, month: month, day: day,
                        hour: hour, minute: minute, hours: hours, notes: notesField.text }
        problem = pageState.submitBooking(draft)
        if (problem === "")
            close()
    }

    maxWidth: 420
    height: Math.min(implicitHeight, parent ? parent.height - 32 : implicitHeight)
    closePolicy: holdsInput ? Popup.NoAutoClose : Popup.CloseOnEscape
    title: AppText.amDialogTitle
    padding: 22
    errorItem: problemText

    content: Flickable {
        implicitHeight: fields.implicitHeight
        contentHeight: fields.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: fields
            width: parent.width
            spacing: 12

            AppDropdown {
                objectName: "bookingAmenity"
                Layout.fillWidth: true
                label: AppText.amAmenityLabel
                labelColor: AppPalette.slate
                labelWeight: Font.DemiBold
                items: root.choicesOf(root.choices.amenities, "name")
                value: root.amenityId
                onChosen: (value) => root.amenityId = value
            }
            AppDropdown {
                objectName: "bookingResident"
                Layout.fillWidth: true
                visible: root.pageState !== null && root.pageState.staffMode
                label: AppText.amResidentLabel
                labelColor: AppPalette.slate
                labelWeight: Font.DemiBold
                items: root.choicesOf(root.choices.residents, "label")
                value: root.residentId
                onChosen: (value) => root.residentId = value
            }
            AmenityFieldLabel { text: AppText.amDateLabel }
            AmenityPickerRow {
                objectName: "bookingDate"
                Layout.fillWidth: true
                text: root.pageState ? root.pageState.dateText(root.year, root.month, root.day) : ""
                iconName: "calendar_today"
                onTapped: datePicker.openAt(new Date(root.year, root.month - 1, root.day))
            }
            AmenityFieldLabel { text: AppText.amStartLabel }
            AmenityPickerRow {
                objectName: "bookingStart"
                Layout.fillWidth: true
                text: root.pageState ? root.pageState.timeText(root.hour, root.minute) : ""
                iconName: "schedule"
                onTapped: timePicker.openAt(root.hour, root.minute)
            }
            AppDropdown {
                objectName: "bookingDuration"
                Layout.fillWidth: true
                label: AppText.amDurationLabel
                labelColor: AppPalette.slate
                labelWeight: Font.DemiBold
                items: root.pageState ? root.pageState.durationChoices : []
                value: String(root.hours)
                onChosen: (value) => root.hours = Number(value)
            }
            LimitedTextArea {
                id: notesField
                objectName: "bookingNotes"
                Layout.fillWidth: true
                label: AppText.amNotesLabel
                lines: 2
                limit: 300
            }
            Text {
                id: problemText
                textFormat: Text.PlainText
                objectName: "bookingProblem"
                Layout.fillWidth: true
                visible: root.problem !== ""
                text: root.problem
                color: AppPalette.danger
                font.pixelSize: 13
                wrapMode: Text.WordWrap
            }
            Text {
                Layout.fillWidth: true
                text: AppText.amDialogLine
                color: AppPalette.slate
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Item { Layout.fillWidth: true }
                AppButton {
                    objectName: "bookingCancel"
                    dense: true
                    kind: "text"
                    text: AppText.cancelCaps
                    onClicked: root.leave()
                }
                AppButton {
                    objectName: "bookingReserve"
                    dense: true
                    iconName: "event"
                    enabled: root.residentId !== ""
                    text: AppText.amReserve
                    onClicked: root.reserve()
                }
            }
        }

        // Popups, not items: they take no place in the layout, and they are in the window with it.
        AppDatePicker {
            languageCode: AppText.languageCode
            id: datePicker
            objectName: "bookingDatePicker"
            firstDate: root.choices.firstDate !== undefined
                       ? new Date(root.choices.firstDate.year, root.choices.firstDate.month - 1, root.choices.firstDate.day)
                       : new Date()
            lastDate: root.choices.lastDate !== undefined
                      ? new Date(root.choices.lastDate.year, root.choices.lastDate.month - 1, root.choices.lastDate.day)
                      : new Date()
            // The picker's month runs 1 to 12, as the page's does.
            onPicked: (y, m, d) => {
                root.year = y
                root.month = m
                root.day = d
                root.problem = ""
            }
        }
        AppTimePicker {
            id: timePicker
            objectName: "bookingTimePicker"
            title: AppText.timePickerTitle
            acceptText: AppText.timePickerOk
            cancelText: AppText.cancelCaps
            use24Hour: root.pageState !== null && root.pageState.use24Hour
            onPicked: (h, m) => {
                root.hour = h
                root.minute = m
                root.problem = ""
            }
        }
    }
}
