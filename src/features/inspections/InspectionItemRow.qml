pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Inspections

// One checklist item: its name, photo count and camera button, the three status buttons, the
// defect panel while the status is Defect, and the item's photos.
Item {
    id: root

    required property string itemKey
    required property string itemName
    required property NewInspectionPageState pageState
    readonly property string status: pageState.statuses[itemKey] ?? ""
    readonly property var photos: pageState.photoUrls[itemKey] ?? []

    signal photoRequested()

    objectName: "item-" + itemKey
    implicitHeight: column.implicitHeight + 1

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 18
        anchors.rightMargin: 18
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 10
            Layout.bottomMargin: root.status === "Defect" || root.photos.length > 0 ? 0 : 10
            spacing: 10

            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                DataText {
                    objectName: root.objectName + "-name"
                    Layout.maximumWidth: implicitWidth
                    elide: Text.ElideRight
                    text: root.itemName
                    color: AppPalette.ink
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                }
                Rectangle {
                    objectName: root.objectName + "-photoCount"
                    visible: root.photos.length > 0
                    implicitWidth: countRow.implicitWidth + 14
                    implicitHeight: 24
                    radius: 12
                    color: AppPalette.paleBlue
                    Row {
                        id: countRow
                        anchors.centerIn: parent
                        spacing: 4
                        MaterialIcon { name: "photo_camera"; size: 14; color: AppPalette.steelBlue }
                        Text {
                            textFormat: Text.PlainText
                            text: root.photos.length
                            color: AppPalette.steelBlue
                            font.pixelSize: 12
                            font.weight: Font.Bold
                        }
                    }
                }
                ToolButton {
                    id: cameraButton
                    objectName: root.objectName + "-camera"
                    contentItem: MaterialIcon { name: "photo_camera"; size: 20; color: AppPalette.steelBlue }
                    onClicked: root.photoRequested()
                    DataToolTip {
                        text: AppText.inspectionTakePhotoOf.arg(root.itemName)
                        visible: cameraButton.hovered
                    }
                }
                Item { Layout.fillWidth: true }
            }
            Row {
                spacing: 8
                Repeater {
                    model: ["Satisfactory", "Defect", "N/A"]
                    delegate: InspectionStatusButton {
                        required property string modelData
                        objectName: root.objectName + "-" + modelData
                        status: modelData
                        chosen: root.status === modelData
                        onClicked: root.pageState.setStatus(root.itemKey, modelData)
                    }
                }
            }
        }

        InspectionDefectEditor {
            Layout.fillWidth: true
            visible: root.status === "Defect"
            itemKey: root.itemKey
            pageState: root.pageState
            hasPhotos: root.photos.length > 0
            onPhotoRequested: root.photoRequested()
        }

        InspectionPhotoStrip {
            Layout.fillWidth: true
            Layout.bottomMargin: 10
            objectName: root.objectName + "-photos"
            visible: root.photos.length > 0
            photos: root.photos
        }
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: AppPalette.line
    }
}
