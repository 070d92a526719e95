import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Buildings

// Records a new apartment: number, unit type and optional square footage. A tap outside never
// closes it, and nothing closes it while it saves. finished(true) after a save, (false) after
// CANCEL.
AppDialog {
    id: root
    objectName: "addApartmentDialog"

    property BuildingsPageState page: null
    // [{value, label}]
    property var types: []
    readonly property alias dialogState: form

    signal finished(bool added)

    function openFor(existing) {
        form.existingApartments = existing
        form.reset()
        numberField.text = ""
        footageField.text = ""
        visible = true
        numberField.forceActiveFocus()
    }

    AddApartmentDialogState {
        id: form
        page: root.page
        onSaved: {
            root.close()
            root.finished(true)
        }
    }

    maxWidth: 460
    height: Math.min(implicitHeight, parent ? parent.height - 32 : implicitHeight)
    closePolicy: form.busy || holdsInput ? Popup.NoAutoClose : Popup.CloseOnEscape
    title: AppText.addApartmentTitle
    errorItem: addApartmentErrorText
    padding: 22

    // The ids inside make this assignment immediate; the style has no content item to defer to.
    contentItem: Flickable { // qmllint disable deferred-property-id
        implicitHeight: fields.implicitHeight
        contentHeight: fields.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: fields
            width: parent.width
            spacing: 14

            AppTextField {
                labelAbove: true
                labelColor: AppPalette.slate
                labelWeight: Font.DemiBold
                id: numberField
                objectName: "addApartmentNumber"
                Layout.fillWidth: true
                label: AppText.addApartmentNumberLabel
                iconName: "apartment"
                enabled: !form.busy
                onTextEdited: form.number = text
                onAccepted: form.save()
            }
            AppDropdown {
                objectName: "addApartmentType"
                Layout.fillWidth: true
                label: AppText.apartmentTypeLabel
                labelColor: AppPalette.slate
                labelWeight: Font.DemiBold
                enabledField: !form.busy
                items: root.types
                value: form.unitType
                onChosen: (value) => form.unitType = value
            }
            AppTextField {
                labelAbove: true
                labelColor: AppPalette.slate
                labelWeight: Font.DemiBold
                id: footageField
                objectName: "addApartmentFootage"
                Layout.fillWidth: true
                label: AppText.apartmentSquareFootageLabel
                hint: AppText.apartmentSquareFootageHint
                suffix: AppText.apartmentSquareFootageSuffix
                iconName: "square_foot"
                inputMethodHints: Qt.ImhFormattedNumbersOnly
                enabled: !form.busy
                onTextEdited: form.squareFootage = text
            }
            DataText {
                id: addApartmentErrorText
                objectName: "addApartmentError"
                Layout.fillWidth: true
                visible: form.error !== ""
                text: form.error
                color: AppPalette.danger
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 4
                spacing: 8
                Item { Layout.fillWidth: true }
                AppButton {
                    dense: true
                    objectName: "addApartmentCancel"
                    kind: "text"
                    enabled: !form.busy
                    text: AppText.cancelCaps
                    onClicked: root.leave(() => root.finished(false))
                }
                AppButton {
                    dense: true
                    objectName: "addApartmentSave"
                    enabled: !form.busy
                    text: form.busy ? AppText.addApartmentSaving : AppText.buildingsAddApartment
                    iconName: "add_home"
                    onClicked: form.save()
                }
            }
        }
    }
}
