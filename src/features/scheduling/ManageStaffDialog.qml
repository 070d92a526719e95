pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Scheduling

// "Manage Staff": the active roster as the page loaded it, each person with the editor and the
// removal from the active roster. The page hears manageStaffClosed(true) once something changed.
AppDialog {
    id: root
    objectName: "manageStaffDialog"

    required property MaintenanceSchedulePageState page
    readonly property alias dialogState: form
    property bool answered: false

    function openFor() {
        form.openFor(root.page)
        answered = false
        open()
    }
    function finish(changed) {
        answered = true
        close()
        root.page.manageStaffClosed(changed)
    }

    ManageStaffDialogState {
        id: form
        onFinished: (changed) => root.finish(changed)
        onRemoveQuestion: (id, text) => removeDialogSlot.dialog().ask(id, text)
        onEditRequested: (row) => editorSlot.dialog().openFor(form, row)
    }

    maxWidth: 728
    height: Math.min(640, parent ? parent.height - 32 : 640)
    closePolicy: form.busy ? Popup.NoAutoClose : Popup.CloseOnEscape | Popup.CloseOnPressOutside
    title: AppText.rosterManageTitle
    padding: 22
    onClosed: if (!answered) root.page.manageStaffClosed(false)

    // Its own children join the content item: given as `content`, the content item would be
    // bound in only after they were placed. The ids inside make this assignment immediate.
    contentItem: ColumnLayout { // qmllint disable deferred-property-id
        spacing: 12

        Text {
            Layout.fillWidth: true
            text: AppText.rosterManageNote
            color: AppPalette.slate
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }

        ListView {
            id: list
            objectName: "manageStaffList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: form.rows
            ScrollBar.vertical: ScrollBar {}
            delegate: Item {
                id: line
                required property string staffId
                required property string name
                required property string line
                required property color color
                required property string photoBase64
                required property string photoUrl
                required property string initial
                required property int index
                objectName: "manageStaffRow"
                width: list.width
                height: 72

                RowLayout {
                    anchors.fill: parent
                    anchors.rightMargin: 8
                    spacing: 14
                    StaffAvatar {
                        radius: 24
                        background: line.color
                        photoBase64: line.photoBase64
                        photoUrl: line.photoUrl
                        label: line.initial
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        DataText {
                            objectName: "manageStaffName"
                            Layout.fillWidth: true
                            text: line.name
                            color: AppPalette.ink
                            font.pixelSize: 15
                            font.weight: Font.Bold
                            elide: Text.ElideRight
                        }
                        DataText {
                            objectName: "manageStaffLine"
                            Layout.fillWidth: true
                            text: line.line
                            color: AppPalette.slate
                            font.pixelSize: 13
                            elide: Text.ElideRight
                        }
                    }
                    AppIconButton {
                        objectName: "manageStaffEdit"
                        iconName: "edit"
                        tip: AppText.rosterEditTip
                        enabled: !form.busy
                        onClicked: form.edit(line.staffId)
                    }
                    AppIconButton {
                        objectName: "manageStaffRemove"
                        iconName: "person_remove"
                        iconColor: AppPalette.danger
                        tip: AppText.rosterRemoveTip
                        enabled: !form.busy
                        onClicked: form.askRemove(line.staffId)
                    }
                }
                Rectangle {
                    visible: line.index > 0
                    width: parent.width
                    height: 1
                    color: AppPalette.line
                }
            }
        }

        DataText {
            objectName: "manageStaffError"
            Layout.fillWidth: true
            visible: form.error !== ""
            text: form.error
            color: AppPalette.danger
            font.pixelSize: 13
            font.weight: Font.Bold
            wrapMode: Text.Wrap
        }

        RowLayout {
            Layout.fillWidth: true
            Item { Layout.fillWidth: true }
            AppButton {
                objectName: "manageStaffDone"
                dense: true
                kind: "text"
                enabled: !form.busy
                text: AppText.piDone
                onClicked: form.done()
            }
        }
    }

    DialogSlot {
        id: removeDialogSlot
        sourceComponent: Component {
            AppDialog {
                id: removeDialog
                objectName: "removeStaffDialog"

                property string staffId
                property string question

                function ask(id, text) {
                    staffId = id
                    question = text
                    open()
                }

                title: AppText.rosterRemoveTitle
                contentItem: Text {
                    textFormat: Text.PlainText
                    objectName: "removeStaffText"
                    text: removeDialog.question
                    color: AppPalette.slate
                    font.pixelSize: 14
                    wrapMode: Text.Wrap
                }
                footer: RowLayout {
                    spacing: 10
                    Item { Layout.fillWidth: true }
                    AppButton {
                        objectName: "removeStaffCancel"
                        Layout.bottomMargin: 12
                        dense: true
                        kind: "text"
                        text: AppText.cancelCaps
                        onClicked: removeDialog.close()
                    }
                    AppButton {
                        objectName: "removeStaffConfirm"
                        Layout.rightMargin: 16
                        Layout.bottomMargin: 12
                        dense: true
                        kind: "text"
                        brand: AppPalette.emergencyRed
                        text: AppText.removeCaps
                        onClicked: {
                            removeDialog.close()
                            form.confirmRemove(removeDialog.staffId)
                        }
                    }
                }
            }
        }
    }

    DialogSlot {
        id: editorSlot
        sourceComponent: Component {
            EditRosterStaffDialog {
                onAnswered: (saved) => form.editorClosed(saved)
            }
        }
    }
}
