import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtMultimedia
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Inspections

// The camera page of one inspection photo: a live preview, a switch between cameras and one
// still picture. It ends with finished(path), an empty path when the user goes back; its opener
// closes it. Closing the page releases the camera, also one still opening.
Page {
    id: root
    objectName: "cameraCapturePage"

    readonly property alias pageState: camera

    signal finished(string path)

    CameraCapturePageState {
        id: camera
        onCaptured: (path) => root.finished(path)
        onNotice: (text, ms) => notice.show(text, ms)
    }

    Component.onCompleted: {
        camera.setPreviewSink(preview.videoSink)
        camera.start()
    }

    background: Rectangle { color: "black" }

    header: ToolBar {
        background: Rectangle { color: "black" }
        RowLayout {
            anchors.fill: parent
            spacing: 4
            ToolButton {
                objectName: "cameraBack"
                contentItem: MaterialIcon { name: "arrow_back"; size: 22; color: "white" }
                onClicked: root.finished("")
            }
            Text {
                objectName: "cameraTitle"
                Layout.fillWidth: true
                text: AppText.cameraTitle
                color: "white"
                font.pixelSize: 18
                font.weight: Font.Bold
                elide: Text.ElideRight
            }
            ToolButton {
                objectName: "cameraSwitch"
                visible: camera.canSwitch
                enabled: !camera.busy && !camera.capturing
                contentItem: MaterialIcon { name: "flip_camera_ios"; size: 22; color: "white" }
                ToolTip.visible: hovered
                ToolTip.text: AppText.cameraSwitch
                onClicked: camera.switchCamera()
            }
        }
    }

    VideoOutput {
        id: preview
        objectName: "cameraPreview"
        anchors.fill: parent
        visible: camera.ready
        fillMode: VideoOutput.PreserveAspectCrop
    }

    BusyIndicator {
        objectName: "cameraProgress"
        anchors.centerIn: parent
        visible: camera.busy || (camera.error === "" && !camera.ready)
        running: visible
    }

    ColumnLayout {
        objectName: "cameraError"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 460)
        visible: !camera.busy && camera.error !== ""
        spacing: 16

        MaterialIcon {
            Layout.alignment: Qt.AlignHCenter
            name: "no_photography"
            size: 64
            color: "white"
        }
        DataText {
            objectName: "cameraErrorText"
            Layout.fillWidth: true
            text: camera.error
            color: "white"
            font.pixelSize: 15
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        AppButton {
            objectName: "cameraTryAgain"
            Layout.alignment: Qt.AlignHCenter
            text: AppText.tryAgainCaps
            onClicked: camera.start()
        }
    }

    RoundButton {
        objectName: "cameraCapture"
        visible: camera.ready
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 28
        width: 76
        height: 76
        enabled: !camera.capturing
        background: Rectangle {
            radius: width / 2
            color: "white"
        }
        contentItem: MaterialIcon { name: "photo_camera"; size: 34; color: "black" }
        onClicked: camera.takePicture()
    }

    AppNoticeBar {
        id: notice
        objectName: "cameraNotice"
    }
}
