import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import QtMultimedia
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Inspections

// "Take Inspection Photo": the open camera's live picture, CANCEL and CAPTURE. Shown while the
// page holds a camera; a tap outside does not close it.
AppDialog {
    id: root
    objectName: "propertyCameraDialog"

    required property PropertyInspectionPageState pageState

    width: implicitWidth
    closePolicy: Popup.NoAutoClose
    title: AppText.cameraTitle
    padding: 18
    visible: root.pageState.cameraOpen
    Material.accent: AppPalette.steelBlue
    // The media backend comes with the live picture's sink: made when the dialog first shows.
    onAboutToShow: preview.active = true
    onOpened: root.pageState.setPreviewSink((preview.item as VideoOutput).videoSink)

    content: ColumnLayout {
        spacing: 14
        Rectangle {
            Layout.preferredWidth: Math.min(700, (root.parent ? root.parent.width : 760) - 60)
            Layout.preferredHeight: Math.min(430, (root.parent ? root.parent.height : 600) - 200)
            color: "black"
            radius: 8
            Loader {
                id: preview
                anchors.fill: parent
                active: false
                sourceComponent: VideoOutput {
                    objectName: "propertyCameraPreview"
                    fillMode: VideoOutput.PreserveAspectFit
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Item { Layout.fillWidth: true }
            AppButton {
                objectName: "propertyCameraCancel"
                dense: true
                kind: "text"
                brand: AppPalette.steelBlue
                text: AppText.cancelCaps
                onClicked: root.pageState.cancelCamera()
            }
            AppButton {
                objectName: "propertyCameraCapture"
                dense: true
                brand: AppPalette.steelBlue
                iconName: "photo_camera"
                text: AppText.piCapture
                enabled: !root.pageState.capturing
                busy: root.pageState.capturing
                onClicked: root.pageState.capture()
            }
        }
    }
}
