import QtQuick
import Korvalinde.Ui

// A staff member's round picture: the bytes when they decode, else the link, else the label
// (initials) or a person icon, on the given colour or translucent white.
Rectangle {
    id: root

    property string photoBase64
    property string photoUrl
    property string label
    property real iconSize: 17
    property color background: AppPalette.alpha("white", 0.72)

    readonly property string bytesSource: ImageData.dataUrlFromBase64(photoBase64)
    property bool bytesFailed: false
    readonly property bool pictureShown: picture.status === Image.Ready

    onPhotoBase64Changed: bytesFailed = false
    implicitWidth: radius * 2
    implicitHeight: radius * 2
    color: background
    clip: true

    Image {
        id: picture
        anchors.fill: parent
        fillMode: Image.PreserveAspectCrop
        // Bytes first; the link when there are none or they do not decode.
        source: root.bytesSource !== "" && !root.bytesFailed ? root.bytesSource
              : root.photoUrl.trim() !== "" ? root.photoUrl : ""
        sourceSize.width: Math.max(1, root.width * 2)
        sourceSize.height: Math.max(1, root.height * 2)
        visible: root.pictureShown
        onStatusChanged: if (status === Image.Error && root.bytesSource !== "" && !root.bytesFailed) root.bytesFailed = true
    }

    Text {
        visible: !root.pictureShown && root.label !== ""
        anchors.centerIn: parent
        text: root.label
        color: AppPalette.ink
        font.pixelSize: root.radius * 0.72
        font.weight: Font.Black
    }

    MaterialIcon {
        visible: !root.pictureShown && root.label === ""
        anchors.centerIn: parent
        name: "person"
        size: root.iconSize
        color: AppPalette.slate
    }
}
