import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Home

// Adding or editing one vendor: its name and contact number. The primary button checks both
// and hands the trimmed values to the panel; a panel that cannot keep them says why here and the
// dialog stays open with what was typed. Cancelling or dismissing changes nothing. The fields
// scroll and the buttons wrap, so that the dialog fits the narrow sidebar's window too.
AppDialog {
    id: root
    objectName: "vendorDialog"

    property VendorContactsState panelState: null
    // The vendor edited, empty for a new one.
    property var vendor: ({})
    readonly property bool editing: vendor !== undefined && vendor !== null && Object.keys(vendor).length > 0
    property string nameError
    property string phoneError
    property string formError

    function openFor(row) {
        vendor = row
        nameField.text = editing ? (row.name ?? "") : ""
        phoneField.text = editing ? (row.phone ?? "") : ""
        nameError = ""
        phoneError = ""
        formError = ""
        open()
        nameField.forceActiveFocus()
    }
    function confirm() {
        nameError = panelState.nameError(nameField.text)
        phoneError = panelState.phoneError(phoneField.text)
        if (nameError !== "" || phoneError !== "")
            return
        const row = editing ? vendor : ({})
        formError = panelState.edit(row, nameField.text, phoneField.text)
        if (formError === "")
            close()
    }

    maxWidth: 400
    height: Math.min(implicitHeight, parent ? parent.height - edge : implicitHeight)
    title: editing ? AppText.vdEditTitle : AppText.vdAddTip
    errorItem: vendorFormErrorText
    padding: 22
    onClosed: {
        nameField.text = ""
        phoneField.text = ""
    }

    // The ids inside make this assignment immediate; the style has no content item to defer to.
    contentItem: ColumnLayout { // qmllint disable deferred-property-id
        spacing: 10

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
                spacing: 10

                AppTextField {
                    id: nameField
                    objectName: "vendorNameField"
                    Layout.fillWidth: true
                    labelAbove: true
                    label: AppText.vdNameLabel
                    maximumLength: 100
                    nextField: phoneField
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "vendorNameError"
                    Layout.fillWidth: true
                    visible: root.nameError !== ""
                    text: root.nameError
                    color: AppPalette.failureRed
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                }
                AppTextField {
                    id: phoneField
                    objectName: "vendorPhoneField"
                    Layout.fillWidth: true
                    labelAbove: true
                    label: AppText.vdPhoneLabel
                    maximumLength: 40
                    inputMethodHints: Qt.ImhDialableCharactersOnly
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "vendorPhoneError"
                    Layout.fillWidth: true
                    visible: root.phoneError !== ""
                    text: root.phoneError
                    color: AppPalette.failureRed
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                }
                Text {
                    id: vendorFormErrorText
                    objectName: "vendorFormError"
                    Layout.fillWidth: true
                    visible: root.formError !== ""
                    text: root.formError
                    color: AppPalette.failureRed
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                }
            }
        }
        // Right-aligned, the primary button last; on a narrow window they stack.
        Flow {
            Layout.fillWidth: true
            spacing: 8
            layoutDirection: Qt.RightToLeft
            AppButton {
                objectName: "vendorPrimary"
                dense: true
                text: root.editing ? AppText.saveChanges : AppText.vdAddVendor
                onClicked: root.confirm()
            }
            AppButton {
                objectName: "vendorCancel"
                dense: true
                kind: "text"
                text: AppText.cancelCaps
                onClicked: root.leave()
            }
        }
    }
}
