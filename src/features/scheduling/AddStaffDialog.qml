pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Scheduling

// "Add Maintenance Staff": the standard placeholders by group or all at once, or one custom
// person. The page hears addStaffClosed(count) with what the dialog added, or -1 when it was
// dismissed. Every control is off while an add runs.
AppDialog {
    id: root
    objectName: "addStaffDialog"

    required property MaintenanceSchedulePageState page
    readonly property alias dialogState: form
    property bool answered: false

    function openFor() {
        form.openFor(root.page)
        answered = false
        open()
    }
    function finish(count) {
        answered = true
        close()
        root.page.addStaffClosed(count)
    }

    AddStaffDialogState {
        id: form
        onFinished: (count) => root.finish(count)
    }

    input: form
    maxWidth: 668
    height: Math.min(implicitHeight, parent ? parent.height - 32 : implicitHeight)
    closePolicy: form.busy || holdsInput ? Popup.NoAutoClose : Popup.CloseOnEscape | Popup.CloseOnPressOutside
    title: AppText.rosterAddTitle
    errorItem: addStaffErrorText
    padding: 22
    onClosed: {
        // A name or a position left after "discard" is input no longer.
        form.letGo()
        if (!answered)
            root.page.addStaffClosed(-1)
    }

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

                Text {
                    Layout.fillWidth: true
                    text: AppText.rosterQuickAdd
                    color: AppPalette.ink
                    font.pixelSize: 14
                    font.weight: Font.Bold
                    wrapMode: Text.Wrap
                }
                Flow {
                    Layout.fillWidth: true
                    spacing: 8
                    Repeater {
                        model: form.groups
                        delegate: AppButton {
                            id: groupButton
                            required property string position
                            required property string label
                            objectName: "addGroup_" + position
                            dense: true
                            kind: "outlined"
                            enabled: !form.busy
                            text: groupButton.label
                            onClicked: form.addGroup(groupButton.position)
                        }
                    }
                }
                AppButton {
                    objectName: "addAllStaff"
                    Layout.fillWidth: true
                    enabled: !form.busy
                    busy: form.busy
                    iconName: "group_add"
                    text: AppText.rosterAddAll
                    onClicked: form.addAll()
                }
                AppDivider {
                    Layout.fillWidth: true
                    Layout.topMargin: 4
                    Layout.bottomMargin: 4
                }
                Text {
                    Layout.fillWidth: true
                    text: AppText.rosterCustomTitle
                    color: AppPalette.ink
                    font.pixelSize: 14
                    font.weight: Font.Bold
                    wrapMode: Text.Wrap
                }
                GridLayout {
                    Layout.fillWidth: true
                    columns: root.width < 520 ? 1 : 2
                    columnSpacing: 12
                    rowSpacing: 12
                    AppDropdown {
                        objectName: "addStaffPosition"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        Layout.alignment: Qt.AlignBottom
                        label: AppText.rosterPositionLabel
                        labelColor: AppPalette.slate
                        labelWeight: Font.DemiBold
                        icon: "badge"
                        items: form.positionItems
                        value: form.position
                        enabledField: !form.busy
                        onChosen: (value) => form.position = value
                    }
                    AppTextField {
                        id: nameField
                        objectName: "addStaffName"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        Layout.alignment: Qt.AlignBottom
                        labelAbove: true
                        labelColor: AppPalette.slate
                        labelWeight: Font.DemiBold
                        label: AppText.rosterNameLabel
                        hint: AppText.rosterNameHint
                        iconName: "person"
                        enabled: !form.busy
                        text: form.name
                        onTextEdited: form.name = text
                        onAccepted: form.addCustom()
                    }
                }
                DataText {
                    id: addStaffErrorText
                    objectName: "addStaffError"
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
                objectName: "addStaffDone"
                dense: true
                kind: "text"
                enabled: !form.busy
                text: AppText.piDone
                // A typed name not yet added is input DONE would drop.
                onClicked: LeaveGuard.leave(form, () => form.done())
            }
            AppButton {
                objectName: "addStaffCustom"
                dense: true
                enabled: !form.busy
                iconName: "person_add"
                text: AppText.schedAddStaffCaps
                onClicked: form.addCustom()
            }
        }
    }
}
