import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Inspections

// The defect details of one item: description, action required and a photo button. The texts
// stay with the item when its status changes again, and are saved with it.
Rectangle {
    id: root

    required property string itemKey
    required property NewInspectionPageState pageState
    property bool hasPhotos: false

    signal photoRequested()

    implicitHeight: column.implicitHeight + 28
    radius: 12
    color: AppPalette.defectFill

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 14
        spacing: 8

        RowLayout {
            spacing: 6
            MaterialIcon { name: "warning_amber"; size: 18; color: AppPalette.rose }
            Text {
                text: AppText.inspectionDefectDetails
                color: AppPalette.rose
                font.pixelSize: 12
                font.weight: Font.ExtraBold
                font.letterSpacing: 0.6
            }
        }
        AppTextArea {
            objectName: "description-" + root.itemKey
            Layout.fillWidth: true
            labelAbove: true
            labelColor: AppPalette.slate
            labelWeight: Font.DemiBold
            label: AppText.descriptionLabel
            hint: AppText.inspectionDescriptionHint
            lines: 2
            text: root.pageState.description(root.itemKey)
            onTextChanged: root.pageState.setDescription(root.itemKey, text)
        }
        AppTextArea {
            objectName: "action-" + root.itemKey
            Layout.fillWidth: true
            labelAbove: true
            labelColor: AppPalette.slate
            labelWeight: Font.DemiBold
            label: AppText.inspectionActionRequired
            hint: AppText.inspectionActionHint
            lines: 2
            text: root.pageState.actionRequired(root.itemKey)
            onTextChanged: root.pageState.setActionRequired(root.itemKey, text)
        }
        AppButton {
            objectName: "defectPhoto-" + root.itemKey
            dense: true
            kind: "outlined"
            brand: AppPalette.rose
            outline: AppPalette.rose
            iconName: "photo_camera"
            text: root.hasPhotos ? AppText.inspectionTakeAnotherPhoto : AppText.takePhotoCaps
            onClicked: root.photoRequested()
        }
    }
}
