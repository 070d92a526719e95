pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.Ui

// A time of day: hour and minute wheels (with an AM/PM wheel in the 12-hour form), opened at a
// time; the accept button picks, the cancel button, Escape or a tap outside cancel. The caller
// gives the texts and the form of its language.
Popup {
    id: picker

    property string title
    property string acceptText
    property string cancelText
    property bool use24Hour: false

    // A time picked in a dialog is input of the dialog's.
    readonly property bool countsAsInput: true

    signal picked(int hour, int minute)

    function openAt(hour, minute) {
        if (use24Hour) {
            hourWheel.currentIndex = hour
        } else {
            hourWheel.currentIndex = (hour % 12 === 0 ? 12 : hour % 12) - 1
            halfWheel.currentIndex = hour >= 12 ? 1 : 0
        }
        minuteWheel.currentIndex = minute
        open()
    }
    // The hour (0 to 23) the wheels show.
    function chosenHour() {
        if (use24Hour)
            return hourWheel.currentIndex
        const twelve = hourWheel.currentIndex + 1
        return (twelve % 12) + (halfWheel.currentIndex === 1 ? 12 : 0)
    }
    function accept() {
        const hour = chosenHour()
        const minute = minuteWheel.currentIndex
        close()
        picked(hour, minute)
    }
    function pad(n) { return n < 10 ? "0" + n : "" + n }

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    dim: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 20
    width: 320

    background: Rectangle {
        radius: 20
        color: "white"
        border.width: 1
        border.color: AppPalette.line
    }

    // The content is a plain property: `contentItem` is deferred, and ids inside would make it
    // immediate anyway.
    contentItem: picker.content
    property Item content: ColumnLayout {
        spacing: 12

        Text {
            textFormat: Text.PlainText
            objectName: "timePickerTitle"
            Layout.fillWidth: true
            text: picker.title
            color: AppPalette.ink
            font.pixelSize: 16
            font.weight: Font.Black
        }

        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 4

            Tumbler {
                id: hourWheel
                implicitWidth: 64
                implicitHeight: 150
                objectName: "timePickerHour"
                model: picker.use24Hour ? 24 : 12
                visibleItemCount: 3
                delegate: TimeWheelLabel {
                    required property int index
                    text: picker.use24Hour ? picker.pad(index) : String(index + 1)
                }
            }
            Text {
                text: ":"
                color: AppPalette.ink
                font.pixelSize: 24
                font.weight: Font.Black
            }
            Tumbler {
                id: minuteWheel
                implicitWidth: 64
                implicitHeight: 150
                objectName: "timePickerMinute"
                model: 60
                visibleItemCount: 3
                delegate: TimeWheelLabel {
                    required property int index
                    text: picker.pad(index)
                }
            }
            Tumbler {
                id: halfWheel
                implicitWidth: 64
                implicitHeight: 150
                objectName: "timePickerHalf"
                visible: !picker.use24Hour
                model: ["AM", "PM"]
                visibleItemCount: 3
                delegate: TimeWheelLabel {
                    required property int index
                    required property string modelData
                    text: modelData
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Item { Layout.fillWidth: true }
            AppButton {
                objectName: "timePickerCancel"
                kind: "text"
                text: picker.cancelText
                onClicked: picker.close()
            }
            AppButton {
                objectName: "timePickerAccept"
                dense: true
                text: picker.acceptText
                onClicked: picker.accept()
            }
        }
    }
}
