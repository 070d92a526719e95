import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui

// The choice of the kind of a new inspection of one apartment, until the inspections module
// brings its own picker. START INSPECTION gives the chosen type; CANCEL or a tap outside none.
Dialog {
    id: root
    objectName: "inspectionTypePicker"

    // [{value, label}]
    property var types: []
    property string apartmentTitle
    property int selected: 0

    signal chosen(string type)

    function show() {
        selected = 0
        visible = true
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(520, parent ? parent.width - 32 : 520)
    modal: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    title: AppText.inspectionPickerTitle
    padding: 22
    Material.accent: AppPalette.steelBlue

    contentItem: ColumnLayout { // qmllint disable deferred-property-id
        spacing: 10

        Text {
            Layout.fillWidth: true
            text: AppText.inspectionPickerText
            color: AppPalette.slate
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }
        Text {
            text: root.apartmentTitle
            color: AppPalette.ink
            font.pixelSize: 15
            font.weight: Font.Bold
        }
        Text {
            text: AppText.inspectionPickerTypeHeading
            color: AppPalette.slate
            font.pixelSize: 11
            font.weight: Font.Bold
            font.letterSpacing: 0.6
        }
        Repeater {
            model: root.types
            delegate: RadioDelegate {
                id: typeDelegate
                required property int index
                required property var modelData
                objectName: "inspectionType-" + typeDelegate.index
                Layout.fillWidth: true
                text: typeDelegate.modelData.label
                // qmllint disable unqualified
                checked: root.selected === typeDelegate.index
                onClicked: root.selected = typeDelegate.index
                // qmllint enable unqualified
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Item { Layout.fillWidth: true }
            AppButton {
                dense: true
                objectName: "pickerCancel"
                kind: "text"
                text: AppText.apartmentDialogCancel
                onClicked: root.close()
            }
            AppButton {
                dense: true
                objectName: "pickerStart"
                text: AppText.inspectionPickerStart
                iconName: "play_arrow"
                brand: AppPalette.steelBlue
                onClicked: {
                    const type = root.types[root.selected].value
                    root.close()
                    root.chosen(type)
                }
            }
        }
    }
}
