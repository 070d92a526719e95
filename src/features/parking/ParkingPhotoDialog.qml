import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtMultimedia
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Parking

// "Take document photo": the camera's live picture, "Cancel" or "Take picture". A click beside
// it does not close it; every way out answers the page, which then lets the camera go.
AppDialog {
    id: root
    objectName: "documentPhotoDialog"

    property ParkingGarageManagerPageState pageState: null
    property bool answered: false

    // The sink of the live picture, for the page's camera.
    readonly property QtObject previewSink: preview.videoSink

    function ask() {
        answered = false
        open()
    }
    function answer(take) {
        if (answered)
            return
        answered = true
        root.pageState.answerPhoto(take)
        close()
    }

    maxWidth: 660
    padding: 22
    closePolicy: Popup.NoAutoClose
    title: AppText.parkPhotoTitle

    onClosed: answer(false)

    contentItem: ColumnLayout { // qmllint disable deferred-property-id
        spacing: 14
        Rectangle {
            Layout.preferredWidth: 600
            Layout.preferredHeight: 390
            Layout.alignment: Qt.AlignHCenter
            color: "black"
            VideoOutput {
                id: preview
                objectName: "documentPhotoPreview"
                anchors.fill: parent
                fillMode: VideoOutput.PreserveAspectFit
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Item { Layout.fillWidth: true }
            AppButton {
                objectName: "photoCancel"
                dense: true
                kind: "text"
                text: AppText.cancelLabel
                onClicked: root.answer(false)
            }
            AppButton {
                objectName: "photoTake"
                dense: true
                iconName: "photo_camera_rounded"
                text: AppText.parkTakePicture
                onClicked: root.answer(true)
            }
        }
    }
}
