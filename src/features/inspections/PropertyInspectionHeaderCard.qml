import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Inspections

// The top of the common-area page: the property and inspector fields and the six counts.
KitCard {
    id: root

    required property PropertyInspectionPageState pageState

    implicitHeight: column.implicitHeight + 36

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 18
        spacing: 14

        Text {
            text: AppText.piCaption
            color: AppPalette.steelBlue
            font.pixelSize: 12
            font.weight: Font.Black
            font.letterSpacing: 1.2
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 14
            AppTextField {
                objectName: "propertyField"
                Layout.fillWidth: true
                label: AppText.piPropertyField
                text: root.pageState.propertyName
                onTextEdited: root.pageState.propertyName = text
            }
            AppTextField {
                objectName: "inspectorField"
                Layout.fillWidth: true
                label: AppText.inspectorLabel
                text: root.pageState.inspectorShown
                onTextEdited: root.pageState.inspector = text
            }
        }
        Flow {
            Layout.fillWidth: true
            spacing: 10
            PropertyCountChip {
                objectName: "chipAreas"
                label: AppText.piChipAreas
                value: root.pageState.areaCount
                accent: AppPalette.steelBlue
            }
            PropertyCountChip {
                objectName: "chipItems"
                label: AppText.piChipItems
                value: root.pageState.itemTotal
                accent: AppPalette.violet
            }
            PropertyCountChip {
                objectName: "chipSatisfactory"
                label: AppText.satisfactoryCaps
                value: root.pageState.satisfactoryCount
                accent: AppPalette.teal
            }
            PropertyCountChip {
                objectName: "chipIssues"
                label: AppText.piChipIssues
                value: root.pageState.issueCount
                accent: AppPalette.rose
            }
            PropertyCountChip {
                objectName: "chipNa"
                label: AppText.notApplicable
                value: root.pageState.naCount
                accent: AppPalette.naSlate
            }
            PropertyCountChip {
                objectName: "chipPhotos"
                label: AppText.piChipPhotos
                value: root.pageState.photoCount
                accent: AppPalette.amber
            }
        }
    }
}
