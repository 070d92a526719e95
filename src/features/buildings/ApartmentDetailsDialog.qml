import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui

// The details editor of one apartment: unit type and square footage. SAVE closes it with the
// chosen type and the field's text; CANCEL or a tap outside closes it with nothing.
AppDialog {
    id: root
    objectName: "apartmentDetailsDialog"

    // [{value, label}]
    property var types: []
    property string number

    signal saved(string number, string type, string squareFootage)

    function openFor(apartment, type, squareFootage) {
        number = apartment
        const at = types.findIndex(choice => choice.value === type)
        typeBox.currentIndex = at >= 0 ? at : types.length - 1
        footage.text = squareFootage
        visible = true
    }

    maxWidth: 460
    title: AppText.apartmentDetailsTitle.arg(number)
    padding: 22

    // The ids inside make this assignment immediate; the style has no content item to defer to.
    contentItem: ColumnLayout { // qmllint disable deferred-property-id
        spacing: 14

        Text {
            text: AppText.apartmentTypeLabel
            color: AppPalette.ink
            font.pixelSize: 14
            font.weight: Font.ExtraBold
        }
        ComboBox {
            id: typeBox
            objectName: "detailsTypeBox"
            Layout.fillWidth: true
            model: root.types
            textRole: "label"
            valueRole: "value"
        }
        AppTextField {
            labelAbove: true
            labelColor: AppPalette.slate
            labelWeight: Font.DemiBold
            id: footage
            objectName: "detailsFootage"
            Layout.fillWidth: true
            label: AppText.apartmentSquareFootageLabel
            hint: AppText.apartmentSquareFootageHint
            suffix: AppText.apartmentSquareFootageSuffix
            iconName: "square_foot"
            inputMethodHints: Qt.ImhFormattedNumbersOnly
        }
        Text {
            Layout.fillWidth: true
            text: AppText.apartmentDetailsNote
            color: AppPalette.slate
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
                objectName: "detailsCancel"
                kind: "text"
                text: AppText.cancelCaps
                onClicked: root.close()
            }
            AppButton {
                dense: true
                objectName: "detailsSave"
                text: AppText.apartmentDialogSave
                onClicked: {
                    const type = typeBox.currentValue !== undefined ? typeBox.currentValue : "Other"
                    const text = footage.text
                    root.close()
                    root.saved(root.number, type, text)
                }
            }
        }
    }
}
