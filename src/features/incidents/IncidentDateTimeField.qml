import QtQuick
import QtQuick.Controls
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Incidents

// The incident's date and time: read-only; a tap opens the date picker, then the time picker.
// Cancelling either keeps the value.
AppTextArea {
    id: field

    required property IncidentReportFormState form
    // The date chosen while the time picker is open.
    property var chosenDate: null

    readOnly: true
    label: AppText.incidentDateTimeLabel
    iconName: "event"
    text: field.form.dateTimeText

    function openPickers() {
        datePicker.openAt(field.form.dateTime)
    }

    trailing: MaterialIcon {
        name: "arrow_drop_down"
        color: AppPalette.slate
    }

    MouseArea {
        objectName: "incidentDateTimeTap"
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: field.openPickers()
    }

    AppDatePicker {
        languageCode: AppText.languageCode
        id: datePicker
        objectName: "incidentDatePicker"
        firstDate: new Date(2020, 0, 1)
        lastDate: new Date(2100, 0, 1)
        onPicked: (year, month, day) => {
            field.chosenDate = { year: year, month: month, day: day }
            timePicker.openAt(field.form.hour, field.form.minute)
        }
    }

    AppTimePicker {
        id: timePicker
        objectName: "incidentTimePicker"
        title: AppText.timePickerTitle
        acceptText: AppText.timePickerOk
        cancelText: AppText.cancelCaps
        use24Hour: field.form.use24Hour
        onPicked: (hour, minute) => {
            const d = field.chosenDate
            if (d)
                field.form.setDateAndTime(d.year, d.month, d.day, hour, minute)
            field.chosenDate = null
        }
    }
}
