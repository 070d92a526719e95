import QtQuick
import Korvalinde.Ui

// The company logo in a 58-pixel box; without a usable logo, or when the picture cannot be
// drawn, the blue apartment icon.
Rectangle {
    id: root
    objectName: "detailLogoBox"

    property string logo

    readonly property string logoUrl: ImageData.dataUrlFromBase64(logo)
    readonly property bool hasLogo: logoUrl !== ""

    implicitWidth: 58
    implicitHeight: 58
    radius: 12
    color: hasLogo ? "white" : AppPalette.paleBlue
    border.width: hasLogo ? 1 : 0
    border.color: AppPalette.line
    clip: true

    Image {
        id: picture
        objectName: "detailLogoImage"
        anchors.fill: parent
        anchors.margins: 6
        visible: root.hasLogo && status === Image.Ready
        source: root.logoUrl
        fillMode: Image.PreserveAspectFit
        smooth: true
        mipmap: true
    }

    MaterialIcon {
        objectName: "detailLogoFallback"
        anchors.centerIn: parent
        visible: !picture.visible
        name: "apartment"
        size: 30
        color: AppPalette.brandBlue
    }
}
