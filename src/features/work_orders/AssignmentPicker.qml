pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.WorkOrders

// "Change assigned company member": the members work may be assigned to, read when the dialog
// opens. "Save assignment" answers with the chosen member; "Cancel", Escape and a tap outside
// answer nothing, and ask first once another member was chosen. There is no way to remove an
// assignment, only to move it.
AppDialog {
    id: dialog
    objectName: "assignmentPicker"

    readonly property alias pickerState: picker

    signal chosen(string userId, string displayName)

    function openFor(currentUserId) {
        picker.currentUserId = currentUserId
        open()
        picker.load()
    }

    AssignmentPickerState { id: picker }

    input: picker
    maxWidth: 488
    padding: 24
    onClosed: picker.close()

    background: Rectangle {
        radius: 20
        color: "white"
        border.width: 1
        border.color: AppPalette.line
    }

    contentItem: ColumnLayout {
        spacing: 14
        Text {
            objectName: "assignPickerTitle"
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: AppText.assignPickerTitle
            color: AppPalette.ink
            font.pixelSize: 20
            font.weight: Font.Black
            wrapMode: Text.Wrap
        }

        BusyIndicator {
            objectName: "pickerLoading"
            Layout.alignment: Qt.AlignHCenter
            visible: picker.busy
            running: visible
        }

        ColumnLayout {
            Layout.fillWidth: true
            visible: !picker.busy && picker.error !== ""
            spacing: 8
            DataText {
                objectName: "pickerError"
                Layout.fillWidth: true
                text: picker.error
                color: AppPalette.danger
                font.pixelSize: 14
                wrapMode: Text.Wrap
            }
            AppButton {
                objectName: "pickerRetry"
                kind: "text"
                iconName: "refresh"
                text: AppText.assignPickerRetry
                onClicked: picker.load()
            }
        }

        Text {
            objectName: "pickerEmpty"
            textFormat: Text.PlainText
            Layout.fillWidth: true
            visible: !picker.busy && picker.error === "" && picker.members.length === 0
            text: AppText.assignPickerEmpty
            color: AppPalette.slate
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }

        ListView {
            objectName: "pickerList"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(contentHeight, 320)
            visible: !picker.busy && picker.error === "" && picker.members.length > 0
            clip: true
            model: picker.members
            delegate: AssignmentMemberRow {
                required property var modelData
                width: ListView.view.width
                objectName: "pickerMember-" + modelData.userId
                name: modelData.name
                roleLabel: modelData.roleLabel
                selected: modelData.selected
                onTapped: picker.select(modelData.userId)
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 10
            AppButton {
                objectName: "pickerCancel"
                dense: true
                kind: "text"
                text: AppText.cancelLabel
                onClicked: dialog.leave()
            }
            AppButton {
                objectName: "pickerSave"
                dense: true
                text: AppText.assignPickerSave
                enabled: picker.canSave
                onClicked: {
                    const userId = picker.selectedUserId
                    const name = picker.selectedName()
                    dialog.close()
                    dialog.chosen(userId, name)
                }
            }
        }
    }
}
