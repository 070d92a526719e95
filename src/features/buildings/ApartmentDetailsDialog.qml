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
    property string type

    signal saved(string number, string type, string squareFootage)

    function openFor(apartment, storedType, squareFootage) {
        number = apartment
        // A stored type that is no choice opens as the last one, "Other".
        root.type = types.some((choice) => choice.value === storedType) ? storedType
                  : types.length > 0 ? types[types.length - 1].value : ""
        footage.text = squareFootage
        visible = true
    }

    maxWidth: 460
    title: AppText.apartmentDetailsTitle.arg(number)
    padding: 22

    // The ids inside make this assignment immediate; the style has no content item to defer to.
    contentItem: ColumnLayout { // qmllint disable deferred-property-id
        spacing: 14

        AppDropdown {
            objectName: "detailsType"
            Layout.fillWidth: true
            label: AppText.apartmentTypeLabel
            labelColor: AppPalette.slate
            labelWeight: Font.DemiBold
            items: root.types
            value: root.type
            onChosen: (value) => root.type = value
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
                onClicked: root.leave()
            }
            AppButton {
                dense: true
                objectName: "detailsSave"
                text: AppText.saveCaps
                onClicked: {
                    const text = footage.text
                    root.close()
                    root.saved(root.number, root.type !== "" ? root.type : "Other", text)
                }
            }
        }
    }
}
