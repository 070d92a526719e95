pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Scheduling

// The roster person editor: real name, cellphone, birthday, picture and schedule colour. It
// answers true after a save, false otherwise; nothing closes it and every control is off while it
// saves.
AppDialog {
    id: root
    objectName: "editRosterStaffDialog"

    readonly property alias dialogState: form
    property bool finished: false

    signal answered(bool saved)

    function openFor(manage, row) {
        form.openFor(manage, row)
        nameField.text = form.name
        phoneField.text = form.phone
        finished = false
        open()
        nameField.forceActiveFocus()
    }
    function finish(saved) {
        finished = true
        close()
        root.answered(saved)
    }

    EditRosterStaffDialogState {
        id: form
        onSaved: root.finish(true)
    }

    maxWidth: 568
    height: Math.min(implicitHeight, parent ? parent.height - 32 : implicitHeight)
    closePolicy: form.busy || holdsInput ? Popup.NoAutoClose : Popup.CloseOnEscape | Popup.CloseOnPressOutside
    title: form.title
    errorItem: rosterEditorErrorText
    padding: 22
    onClosed: if (!finished) root.answered(false)

    // The ids inside make this assignment immediate; the style has no content item to defer to.
    contentItem: ColumnLayout { // qmllint disable deferred-property-id
        spacing: 14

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
                spacing: 14

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 16
                    StaffAvatar {
                        objectName: "rosterEditorAvatar"
                        Layout.alignment: Qt.AlignTop
                        radius: 34
                        background: form.shownColor
                        photoBase64: form.photoBase64
                        photoUrl: form.photoUrl
                        label: form.avatarLabel
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 10
                        AppTextField {
                            id: nameField
                            objectName: "rosterEditorName"
                            Layout.fillWidth: true
                            labelAbove: true
                            labelColor: AppPalette.slate
                            labelWeight: Font.DemiBold
                            label: AppText.rosterRealName
                            hint: AppText.rosterRealNameHint
                            enabled: !form.busy
                            onTextEdited: form.name = text
                            nextField: phoneField
                        }
                        AppTextField {
                            id: phoneField
                            objectName: "rosterEditorPhone"
                            Layout.fillWidth: true
                            labelAbove: true
                            labelColor: AppPalette.slate
                            labelWeight: Font.DemiBold
                            label: AppText.rosterCellphone
                            hint: AppText.rosterPhoneHint
                            iconName: "phone"
                            inputMethodHints: Qt.ImhDialableCharactersOnly
                            enabled: !form.busy
                            onTextEdited: form.phone = text
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 6
                            DataText {
                                objectName: "rosterEditorBirthday"
                                Layout.fillWidth: true
                                Layout.preferredWidth: 0 // the buttons first, the line takes the rest
                                text: form.birthdayText
                                color: AppPalette.ink
                                font.pixelSize: 14
                                wrapMode: Text.Wrap
                            }
                            AppButton {
                                objectName: "rosterEditorBirthdayButton"
                                dense: true
                                kind: "text"
                                iconName: "cake"
                                enabled: !form.busy
                                text: form.hasBirthday ? AppText.rosterChangeCaps : AppText.rosterSetBirthday
                                onClicked: birthdayPicker.openAt(new Date(form.pickerYear, form.pickerMonth - 1,
                                                                          form.pickerDay))
                            }
                            // The row keeps this holder and only its width changes: an item the
                            // row skipped while the dialog was closed would be drawn at its start.
                            Item {
                                implicitWidth: form.hasBirthday ? 40 : 0
                                implicitHeight: 40
                                AppIconButton {
                                    objectName: "rosterEditorClearBirthday"
                                    visible: form.hasBirthday
                                    anchors.fill: parent
                                    iconName: "close"
                                    tip: AppText.rosterClearBirthday
                                    enabled: !form.busy
                                    onClicked: form.clearBirthday()
                                }
                            }
                        }
                        AppButton {
                            objectName: "rosterEditorPicture"
                            dense: true
                            kind: "outlined"
                            iconName: "photo_camera"
                            enabled: !form.busy
                            text: form.picturePicked ? AppText.rosterPictureSelected : AppText.rosterPictureCaps
                            onClicked: form.pickPicture()
                        }
                    }
                }

                Text {
                    Layout.fillWidth: true
                    text: AppText.rosterScheduleColor
                    color: AppPalette.ink
                    font.pixelSize: 14
                    font.weight: Font.Bold
                }
                Flow {
                    objectName: "rosterEditorSwatches"
                    Layout.fillWidth: true
                    spacing: 10
                    Repeater {
                        model: form.palette
                        delegate: Rectangle {
                            id: swatch
                            required property string modelData
                            readonly property bool selected: modelData === form.colorHex
                            objectName: "swatch_" + modelData
                            width: 38
                            height: 38
                            radius: 19
                            color: modelData
                            border.width: selected ? 3 : 1
                            border.color: selected ? AppPalette.ink : "white"
                            opacity: form.busy ? 0.5 : 1
                            MaterialIcon {
                                visible: swatch.selected
                                anchors.centerIn: parent
                                name: "check"
                                size: 20
                                color: AppPalette.ink
                            }
                            MouseArea {
                                anchors.fill: parent
                                enabled: !form.busy
                                cursorShape: Qt.PointingHandCursor
                                onClicked: form.pickColor(swatch.modelData)
                            }
                        }
                    }
                }

                DataText {
                    id: rosterEditorErrorText
                    objectName: "rosterEditorError"
                    Layout.fillWidth: true
                    visible: form.error !== ""
                    text: form.error
                    color: AppPalette.danger
                    font.pixelSize: 13
                    font.weight: Font.Bold
                    wrapMode: Text.Wrap
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Item { Layout.fillWidth: true }
            AppButton {
                objectName: "rosterEditorCancel"
                dense: true
                kind: "text"
                enabled: !form.busy
                text: AppText.cancelCaps
                onClicked: root.leave()
            }
            AppButton {
                objectName: "rosterEditorSave"
                dense: true
                enabled: !form.busy
                busy: form.busy
                iconName: "save"
                text: AppText.saveCaps
                onClicked: form.save()
            }
        }
    }

    AppDatePicker {
        id: birthdayPicker
        objectName: "rosterBirthdayPicker"
        languageCode: AppText.languageCode
        helpText: AppText.rosterBirthdayHelp
        firstDate: new Date(1900, 0, 1)
        lastDate: new Date(form.todayYear, form.todayMonth - 1, form.todayDay)
        onPicked: (year, month, day) => form.pickBirthday(year, month, day)
    }
}
