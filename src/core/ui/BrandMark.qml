import QtQuick
import Korvalinde.Ui

// The logo tile: a company logo given as base64 text, else the application icon, else the building
// icon. The 0.13 margin keeps the content inside the rounded corners, so a plain clip is enough.
Rectangle {
    id: root

    property string logo
    property real size: 48
    // The picture shown without a usable logo.
    property url fallbackSource: "qrc:/assets/branding/korvalinde_app_icon.png"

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
        fillMode: Image.PreserveAspectFit
        smooth: true
        mipmap: true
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
