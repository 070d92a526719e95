import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.Ui

// The application's date picker, a month calendar between two dates: opens at a date, a tap on a
// day picks it and closes; Escape or a tap outside cancels.
Popup {
    id: picker

    property date firstDate
    property date lastDate
    // The month shown and the day marked.
    property int year: 2024
    property int month: 0 // 0 to 11
    property date marked
    // Month and day names in this language. (This Qt's linter knows no type for a locale.)
    property string languageCode: "en"
    // A line above the calendar saying what is picked; none when empty.
    property string helpText
    readonly property var pickerLocale: Qt.locale(languageCode)

    // A date picked in a dialog is input of the dialog's.
    readonly property bool countsAsInput: true

    // month runs 1 to 12.
    signal picked(int year, int month, int day)

    function openAt(start) {
        marked = start
        year = start.getFullYear()
        month = start.getMonth()
        open()
    }
    function monthIndex(y, m) { return y * 12 + m }
    function step(months) {
        const target = monthIndex(year, month) + months
        const low = monthIndex(firstDate.getFullYear(), firstDate.getMonth())
        const high = monthIndex(lastDate.getFullYear(), lastDate.getMonth())
        const clamped = Math.max(low, Math.min(high, target))
        year = Math.floor(clamped / 12)
        month = clamped % 12
    }
    // The day the grid reports, as a local date: the grid's day may come as midnight UTC, which
    // west of Greenwich reads as the evening before.
    function dayOf(reported) {
        const utcMidnight = reported.getUTCHours() === 0 && reported.getUTCMinutes() === 0
        return utcMidnight ? new Date(reported.getUTCFullYear(), reported.getUTCMonth(), reported.getUTCDate())
                           : new Date(reported.getFullYear(), reported.getMonth(), reported.getDate())
    }
    function inRange(d) {
        const key = d.getFullYear() * 10000 + d.getMonth() * 100 + d.getDate()
        return key >= firstDate.getFullYear() * 10000 + firstDate.getMonth() * 100 + firstDate.getDate()
            && key <= lastDate.getFullYear() * 10000 + lastDate.getMonth() * 100 + lastDate.getDate()
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    dim: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 16
    width: 340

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
        spacing: 8

        Text {
            textFormat: Text.PlainText
            objectName: "pickerHelpText"
            visible: picker.helpText !== ""
            Layout.fillWidth: true
            text: picker.helpText
            color: AppPalette.slate
            font.pixelSize: 13
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 0
            ToolButton {
                objectName: "previousYearButton"
                contentItem: MaterialIcon { name: "keyboard_double_arrow_left"; size: 20; color: AppPalette.slate }
                onClicked: picker.step(-12)
            }
            ToolButton {
                objectName: "previousMonthButton"
                contentItem: MaterialIcon { name: "chevron_left"; size: 22; color: AppPalette.slate }
                onClicked: picker.step(-1)
            }
            Text {
                textFormat: Text.PlainText
                objectName: "pickerMonthTitle"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: picker.pickerLocale.standaloneMonthName(picker.month) + " " + picker.year
                color: AppPalette.ink
                font.pixelSize: 16
                font.weight: Font.Black
            }
            ToolButton {
                objectName: "nextMonthButton"
                contentItem: MaterialIcon { name: "chevron_right"; size: 22; color: AppPalette.slate }
                onClicked: picker.step(1)
            }
            ToolButton {
                objectName: "nextYearButton"
                contentItem: MaterialIcon { name: "keyboard_double_arrow_right"; size: 20; color: AppPalette.slate }
                onClicked: picker.step(12)
            }
        }

        DayOfWeekRow {
            Layout.fillWidth: true
            // This Qt's linter knows no type for a locale (here and in the grid below).
            // qmllint disable type
            locale: picker.pickerLocale
            delegate: Text {
                textFormat: Text.PlainText
                required property string shortName
                text: shortName
                color: AppPalette.slate
                font.pixelSize: 12
                font.weight: Font.Bold
                horizontalAlignment: Text.AlignHCenter
            }
        }

        MonthGrid {
            id: grid
            objectName: "pickerMonthGrid"
            Layout.fillWidth: true
            month: picker.month
            year: picker.year
            locale: picker.pickerLocale
            // qmllint enable type

            delegate: Rectangle {
                id: day
                required property var model
                readonly property bool isMarked: model.year === picker.marked.getFullYear()
                                                 && model.month === picker.marked.getMonth()
                                                 && model.day === picker.marked.getDate()
                implicitWidth: 40
                implicitHeight: 36
                radius: 18
                color: isMarked ? AppPalette.brandBlue : "transparent"
                opacity: model.month === picker.month ? 1 : 0.35
                Text {
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: day.model.day
                    color: day.isMarked ? "white" : day.model.today ? AppPalette.brandBlue : AppPalette.ink
                    font.pixelSize: 14
                    font.weight: day.isMarked || day.model.today ? Font.Black : Font.Normal
                }
            }

            onClicked: (tapped) => {
                const date = picker.dayOf(tapped)
                if (!picker.inRange(date))
                    return
                picker.close()
                picker.picked(date.getFullYear(), date.getMonth() + 1, date.getDate())
            }
        }
    }
}
