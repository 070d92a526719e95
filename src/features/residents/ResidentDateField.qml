import QtQuick
import QtQuick.Controls
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Residents

// A date of the edit dialog: read-only, a tap opens the picker at the stored date (or today);
// a picked date is written yyyy-MM-dd. A date once set can be cleared again.
AppTextArea {
    id: field

    required property ResidentEditDialogState form

    signal picked(string value)

    readOnly: true
    iconName: "calendar_today"

    function openPicker() {
        const parts = field.form.pickerStartText(field.text).split("-")
        picker.openAt(new Date(Number(parts[0]), Number(parts[1]) - 1, Number(parts[2])))
    }

    trailing: Row {
        spacing: 0
        ToolButton {
            objectName: "clearDateButton"
            visible: field.text !== ""
            implicitWidth: 36
            implicitHeight: 40
            ToolTip.text: AppText.clearDateTip
            ToolTip.visible: hovered
            contentItem: MaterialIcon { name: "close"; size: 18; color: AppPalette.slate }
            onClicked: field.picked("")
        }
        MaterialIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "arrow_drop_down"
            color: AppPalette.slate
        }
    }

    MouseArea {
        objectName: "dateFieldTap"
        anchors.fill: parent
        anchors.rightMargin: field.text !== "" ? 70 : 0
        cursorShape: Qt.PointingHandCursor
        onClicked: field.openPicker()
    }

    AppDatePicker {
        languageCode: AppText.languageCode
        id: picker
        objectName: "datePicker"
        firstDate: new Date(1950, 0, 1)
        lastDate: new Date(2100, 0, 1)
        onPicked: (year, month, day) => field.picked(field.form.storedDate(year, month, day))
    }
}
