import QtQuick
import QtQuick.Controls
import QtMultimedia
import Korvalinde.Ui

// The camera barcode scanner: a modal dialog over the live picture that closes by itself with
// the first code read (scanned) or with nothing through its close button (dismissed). Make one
// per scan with openFor(); a click outside it does not close it. Closing it lets the camera go.
Popup {
    id: root
    objectName: "liveBarcodeScanner"

    readonly property alias scannerState: scanner
    // The camera a page's component hands in (openFor() takes it as well).
    property string cameraId
    property string cameraName
    readonly property real windowWidth: parent ? parent.width : 0
    readonly property real windowHeight: parent ? parent.height : 0
    readonly property size boxSize: scanner.dialogSize(windowWidth, windowHeight)
    readonly property size guide: scanner.guideSize(windowWidth, windowHeight)

    signal scanned(string code)
    signal dismissed()

    function openFor(cameraId: string, cameraName: string) {
        root.cameraId = cameraId
        root.cameraName = cameraName
        root.open()
        scanner.start(cameraId, cameraName)
    }

    LiveBarcodeScannerDialogState {
        id: scanner
        onScanned: (code) => { root.scanned(code); root.close() }
        onCancelled: { root.dismissed(); root.close() }
    }

    parent: Overlay.overlay
    modal: true
    closePolicy: Popup.NoAutoClose
    x: Math.round((windowWidth - width) / 2)
    y: Math.round((windowHeight - height) / 2)
    width: boxSize.width
    height: boxSize.height
    padding: 0
    clip: true

    Component.onCompleted: scanner.setPreviewSink(preview.videoSink)

    background: Rectangle { radius: 16; color: "black" }

    // Children, not contentItem: the preview's id must not be bound to a deferred property.
    Item {
        anchors.fill: parent

        VideoOutput {
            id: preview
            objectName: "scannerPreview"
            anchors.fill: parent
            visible: scanner.previewShown
            fillMode: VideoOutput.PreserveAspectCrop
        }

        ScannerGuide {
            anchors.centerIn: parent
            width: root.guide.width
            height: root.guide.height
        }

        ScannerTopRow {
            anchors { top: parent.top; left: parent.left; right: parent.right; margins: 18 }
            title: scanner.title
            subtitle: scanner.subtitle
            cancelTip: scanner.cancelTip
            onCancelRequested: scanner.cancel()
        }

        Rectangle {
            objectName: "scannerStatusBox"
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            anchors { leftMargin: 40; rightMargin: 40; bottomMargin: 24 }
            height: statusText.implicitHeight + 20
            radius: 12
            color: Qt.rgba(0, 0, 0, 190 / 255)

            DataText {
                id: statusText
                objectName: "scannerStatus"
                anchors.centerIn: parent
                width: parent.width - 24
                text: scanner.statusLine
                color: "white"
                font.pixelSize: 14
                font.weight: Font.Bold
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
            }
        }
    }
}
