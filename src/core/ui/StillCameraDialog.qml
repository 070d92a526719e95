import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import QtMultimedia
import Korvalinde.Ui

// A camera's live picture with a cancel and a capture button, shown from the moment its
// StillCamera asks for a camera (a ring stands for the picture until the camera is open) while
// it holds one; a tap outside does not close it.
AppDialog {
    id: root

    required property StillCamera camera
    property string titleIcon
    property string cancelText
    property string captureText
    property size previewSize: Qt.size(640, 410)

    width: implicitWidth
    maxWidth: previewSize.width + 48
    closePolicy: Popup.NoAutoClose
    padding: 18
    visible: root.camera.open || root.camera.starting
    // The live picture's sink loads the media backend and its libraries, which then stay for the
    // process: the picture is made once a camera is open, after the ring has been drawn, not with
    // the page that holds it.
    readonly property bool cameraOpen: root.camera.open
    onCameraOpenChanged: if (cameraOpen) preview.active = true
    onOpened: if (preview.item) root.camera.setPreviewSink((preview.item as VideoOutput).videoSink)

    header: RowLayout {
        spacing: 10
        Item { Layout.preferredWidth: 14 }
        MaterialIcon {
            visible: root.titleIcon !== ""
            name: root.titleIcon
            size: 22
            color: AppPalette.brandBlue
        }
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            Layout.topMargin: 18
            text: root.title
            color: AppPalette.ink
            font.pixelSize: 20
            font.weight: Font.Bold
        }
    }

    // The ids inside make this assignment immediate; the style has no content item to defer to.
    contentItem: ColumnLayout { // qmllint disable deferred-property-id
        spacing: 14
        Rectangle {
            Layout.preferredWidth: root.previewSize.width
            Layout.preferredHeight: root.previewSize.height
            color: "black"
            radius: 8
            Loader {
                id: preview
                anchors.fill: parent
                active: false
                sourceComponent: VideoOutput {
                    fillMode: VideoOutput.PreserveAspectFit
                }
                onLoaded: {
                    item.objectName = root.objectName + "Preview"
                    root.camera.setPreviewSink((item as VideoOutput).videoSink)
                }
            }
            BusyIndicator {
                objectName: root.objectName + "Starting"
                anchors.centerIn: parent
                running: visible
                visible: root.camera.starting
                Material.accent: "white"
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Item { Layout.fillWidth: true }
            AppButton {
                objectName: root.objectName + "Cancel"
                dense: true
                kind: "text"
                text: root.cancelText
                onClicked: root.camera.cancel()
            }
            AppButton {
                objectName: root.objectName + "Capture"
                dense: true
                iconName: "photo_camera"
                text: root.captureText
                enabled: root.camera.open && !root.camera.capturing
                busy: root.camera.capturing
                onClicked: root.camera.capture()
            }
        }
    }
}
