import QtQuick
import Korvalinde.Ui

// The logo tile: a company logo given as base64 text, else the application icon, else the building
// icon. The 0.13 margin keeps the content inside the rounded corners, so a plain clip is enough.
Rectangle {
    id: root

    property string logo
    property real size: 48
    // The picture shown without a usable logo.
    property url fallbackSource: "image://picture/assets/branding/korvalinde_app_icon.png"
    // The picture's side in the tile, which it is decoded at.
    readonly property int pictureSize: Math.round(0.74 * size)

    readonly property string logoUrl: ImageData.dataUrlFromBase64(logo)

    implicitWidth: size
    implicitHeight: size
    radius: 0.27 * size
    color: AppPalette.paleBlue
    border.width: 1
    border.color: AppPalette.line
    clip: true

    Image {
        id: picture
        objectName: "brandMarkImage"
        anchors.fill: parent
        anchors.margins: 0.13 * root.size
        source: root.logoUrl !== "" ? root.logoUrl : root.fallbackSource
        // The application's pictures are decoded at the tile's size, with textures of their own;
        // a company's logo, of any size, is mipmapped (which also keeps it out of the scene
        // graph's shared atlas, a window-sized texture).
        sourceSize: root.logoUrl !== "" ? undefined : Qt.size(root.pictureSize, root.pictureSize)
        fillMode: Image.PreserveAspectFit
        smooth: true
        mipmap: root.logoUrl !== ""
    }

    MaterialIcon {
        objectName: "brandMarkBuilding"
        anchors.centerIn: parent
        visible: root.logoUrl === "" && picture.status === Image.Error
        name: "apartment_rounded"
        size: 0.55 * root.size
        color: AppPalette.brandBlue
    }
}
