pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Inspections

// "Start Apartment Inspection": the apartment and the kind of a new inspection. choose() opens
// it anew; finished() gives {apartment, type} for START INSPECTION and null for CANCEL, Escape
// or a tap outside.
AppDialog {
    id: root
    objectName: "inspectionTypePicker"

    readonly property alias pickerState: picker
    property var pendingResult: null

    signal finished(var result)

    // The apartment numbers in the order to offer them; never empty.
    function choose(apartments) {
        picker.reset(apartments)
        pendingResult = null
        open()
    }

    ApartmentInspectionPickerState { id: picker }

    width: Math.min(520 + 2 * padding, parent ? parent.width - 32 : 560)
    height: Math.min(implicitHeight, parent ? parent.height - 32 : implicitHeight)
    padding: 20
    Material.accent: AppPalette.steelBlue
    onClosed: {
        const result = root.pendingResult
        root.pendingResult = null
        root.finished(result)
    }

    header: RowLayout {
        spacing: 10
        MaterialIcon {
            Layout.leftMargin: 22
            Layout.topMargin: 20
            name: "apartment"
            size: 24
            color: AppPalette.steelBlue
        }
        Text {
            Layout.fillWidth: true
            Layout.topMargin: 20
            Layout.rightMargin: 22
            text: AppText.inspectionPickerTitle
            color: AppPalette.ink
            font.pixelSize: 20
            font.weight: Font.ExtraBold
            wrapMode: Text.Wrap
        }
    }

    content: ScrollView {
        id: scroller
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            width: scroller.availableWidth
            spacing: 10

            Text {
                Layout.fillWidth: true
                text: AppText.inspectionPickerText
                color: AppPalette.slate
                font.pixelSize: 14
                wrapMode: Text.Wrap
            }
            AppDropdown {
                objectName: "pickerApartment"
                Layout.topMargin: 4
                Layout.fillWidth: true
                label: AppText.apartmentLabel
                labelColor: AppPalette.slate
                labelWeight: Font.DemiBold
                icon: "house"
                items: picker.apartmentChoices
                value: picker.apartment
                onChosen: (value) => picker.selectApartment(value)
            }
            Text {
                Layout.topMargin: 6
                text: AppText.inspectionTypeCaps
                color: AppPalette.slate
                font.pixelSize: 11
                font.weight: Font.Bold
                font.letterSpacing: 0.6
            }
            Repeater {
                model: picker.types
                delegate: InspectionTypeChoice {
                    required property int index
                    required property var modelData
                    objectName: "inspectionType-" + index
                    Layout.fillWidth: true
                    title: modelData.title
                    description: modelData.description
                    icon: modelData.icon
                    selected: picker.type === modelData.value
                    onChosen: picker.selectType(modelData.value)
                }
            }
        }
    }

    footer: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        AppButton {
            objectName: "pickerCancel"
            Layout.bottomMargin: 16
            dense: true
            kind: "text"
            brand: AppPalette.steelBlue
            text: AppText.cancelCaps
            onClicked: root.leave()
        }
        AppButton {
            objectName: "pickerStart"
            Layout.bottomMargin: 16
            Layout.rightMargin: 20
            dense: true
            text: AppText.startInspectionCaps
            iconName: "play_arrow"
            brand: AppPalette.steelBlue
            onClicked: {
                root.pendingResult = picker.result()
                root.close()
            }
        }
    }
}
