import QtQuick
import Korvalinde.Ui

// A person's round picture: the bytes when they decode, else the link, else the label
// (initials) or a person icon, on the given colour or translucent white.
Rectangle {
    id: root

    property alias photoBase64: picture.photoBase64
    property alias photoUrl: picture.photoUrl
    property string label
    property real iconSize: 17
    property color background: AppPalette.alpha("white", 0.72)
    readonly property alias pictureShown: picture.shown

    implicitWidth: radius * 2
    implicitHeight: radius * 2
    color: background

    RoundPicture {
        id: picture
        objectName: "staffAvatarPicture"
        anchors.fill: parent
        visible: picture.shown
    }

    Text {
        textFormat: Text.PlainText
        objectName: "staffAvatarLabel"
        visible: !root.pictureShown && root.label !== ""
        anchors.centerIn: parent
        text: root.label
        color: AppPalette.ink
        font.pixelSize: root.radius * 0.72
        font.weight: Font.Black
    }

    MaterialIcon {
        objectName: "staffAvatarIcon"
        visible: !root.pictureShown && root.label === ""
        anchors.centerIn: parent
        name: "person"
        size: root.iconSize
        color: AppPalette.slate
    }
}
