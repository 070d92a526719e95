import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Dashboard

// Logging or updating one activity entry: its date, the instruction switch (for those who may
// write instructions), the shift and the text. The primary button checks both texts and hands
// the entry to the card; cancelling or dismissing changes nothing.
AppDialog {
    id: root
    objectName: "shiftLogDialog"

    property ShiftLogCardState cardState: null
    // The entry being updated (its row), empty for a new one.
    property var row: ({})
    readonly property bool updating: row !== undefined && row !== null && Object.keys(row).length > 0
    property int year: 2000
    property int month: 1
    property int day: 1
    property bool instruction: false
    property string shiftError
    property string entryError
    readonly property var words: cardState ? cardState.dialogWords(instruction, updating) : ({})

    function openFor(entryRow) {
        row = entryRow
        const start = cardState.dialogStart(entryRow)
        year = start.year
        month = start.month
        day = start.day
        instruction = start.instruction
        shiftField.text = start.shiftLabel
        entryField.text = start.entry
        shiftError = ""
        entryError = ""
        open()
    }
    function confirm() {
        shiftError = cardState.shiftLabelError(shiftField.text)
        entryError = cardState.entryError(entryField.text)
        if (shiftError !== "" || entryError !== "")
            return
        const entryRow = updating ? row : ({})
        close()
        cardState.saveActivity(entryRow, year, month, day, shiftField.text, entryField.text,
                               instruction && cardState.canWriteInstructions)
    }

    maxWidth: 480
    height: Math.min(implicitHeight, parent ? parent.height - 32 : implicitHeight)
    title: words.title ?? ""
    // The first error, where the user reads on.
    errorItem: shiftError !== "" ? shiftFieldErrorText : entryFieldErrorText
    padding: 22
    onClosed: {
        shiftField.text = ""
        entryField.text = ""
    }

    content: Flickable {
        implicitHeight: fields.implicitHeight
        contentHeight: fields.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: fields
            width: parent.width
            spacing: 12

            Text {
                text: AppText.slActivityDate
                color: AppPalette.slate
                font.pixelSize: 13
                font.weight: Font.DemiBold
            }
            Rectangle {
                objectName: "activityDateRow"
                Layout.fillWidth: true
                implicitHeight: 44
                radius: 10
                border.width: 1
                border.color: AppPalette.line
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    anchors.rightMargin: 12
                    spacing: 10
                    MaterialIcon {
                        name: "calendar_today"
                        size: 18
                        color: AppPalette.slate
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "activityDateText"
                        Layout.fillWidth: true
                        text: root.cardState ? root.cardState.dateText(root.year, root.month, root.day) : ""
                        color: AppPalette.ink
                        font.pixelSize: 14
                    }
                }
                MouseArea {
                    objectName: "activityDateTap"
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: picker.openAt(new Date(root.year, root.month - 1, root.day))
                }
            }

            RowLayout {
                objectName: "instructionRow"
                Layout.fillWidth: true
                visible: root.cardState !== null && root.cardState.canWriteInstructions
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Text {
                        text: AppText.slInstructionSwitch
                        color: AppPalette.ink
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                    }
                    Text {
                        Layout.fillWidth: true
                        text: AppText.slInstructionSwitchLine
                        color: AppPalette.slate
                        font.pixelSize: 12
                        wrapMode: Text.Wrap
                    }
                }
                Switch {
                    objectName: "instructionSwitch"
                    checked: root.instruction
                    onToggled: root.instruction = checked
                }
            }

            AppTextField {
                id: shiftField
                objectName: "shiftField"
                Layout.fillWidth: true
                labelAbove: true
                label: AppText.slShiftLabel
                hint: AppText.slShiftHint
                maximumLength: 60
            }
            Text {
                id: shiftFieldErrorText
                textFormat: Text.PlainText
                objectName: "shiftFieldError"
                Layout.fillWidth: true
                visible: root.shiftError !== ""
                text: root.shiftError
                color: AppPalette.failureRed
                font.pixelSize: 12
            }
            Text {
                textFormat: Text.PlainText
                objectName: "entryLabel"
                text: root.words.entryLabel ?? ""
                color: AppPalette.ink
                font.pixelSize: 14
                font.weight: Font.Bold
            }
            LimitedTextArea {
                id: entryField
                objectName: "entryField"
                Layout.fillWidth: true
                // Grows with its text from 4 lines to 7, then scrolls.
                lines: Math.min(7, Math.max(4, input.lineCount))
                limit: 2000
                input.hint: root.words.entryHint ?? ""
            }
            Text {
                id: entryFieldErrorText
                textFormat: Text.PlainText
                objectName: "entryFieldError"
                Layout.fillWidth: true
                visible: root.entryError !== ""
                text: root.entryError
                color: AppPalette.failureRed
                font.pixelSize: 12
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Item { Layout.fillWidth: true }
                AppButton {
                    objectName: "shiftLogCancel"
                    dense: true
                    kind: "text"
                    text: AppText.cancelCaps
                    onClicked: root.leave()
                }
                AppButton {
                    objectName: "shiftLogPrimary"
                    dense: true
                    text: root.words.primary ?? ""
                    onClicked: root.confirm()
                }
            }
        }

        // Popups, not items: they take no place in the layout, and they are in the window with it.
        AppDatePicker {
            id: picker
            objectName: "activityDatePicker"
            languageCode: AppText.languageCode
            readonly property var range: root.cardState ? root.cardState.pickerRange() : [2000, 1, 1, 2000, 1, 1]
            firstDate: new Date(range[0], range[1] - 1, range[2])
            lastDate: new Date(range[3], range[4] - 1, range[5])
            onPicked: (year, month, day) => {
                root.year = year
                root.month = month
                root.day = day
            }
        }
    }
}
