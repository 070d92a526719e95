import QtQuick
import Korvalinde.Ui

// The resident's photo, or a person icon without one, on a translucent tile; a tap (not while
// busy) changes the photo.
Rectangle {
    id: root
    objectName: "residentAvatar"

    property string photo
    property bool busy: false

    signal tapped()

    implicitWidth: 88
    implicitHeight: 88
    radius: 22
    color: AppPalette.alpha("white", 0.2)
    clip: true

    Image {
        anchors.fill: parent
        anchors.margins: 4
        visible: root.photo !== ""
        fillMode: Image.PreserveAspectCrop
        source: ImageData.dataUrlFromBase64(root.photo)
    }
    MaterialIcon {
        anchors.centerIn: parent
        visible: root.photo === ""
        name: "person"
        size: 48
        color: "white"
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: root.busy ? Qt.ArrowCursor : Qt.PointingHandCursor
        onClicked: if (!root.busy) root.tapped()
    }
}
