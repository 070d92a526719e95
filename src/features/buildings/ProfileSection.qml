import QtQuick
import QtQuick.Layouts
import Korvalinde.Ui

// A section of the apartment profile: a tinted strip with the icon tile and the title, the
// content below it.
KitCard {
    id: root

    property string title
    property string icon
    property color accent: AppPalette.brandBlue
    default property alias content: body.data

    implicitHeight: strip.height + body.implicitHeight + 36
    radius: 18

    GradientPanel {
        id: strip
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 1
        height: 64
        topLeftRadius: 17
        topRightRadius: 17
        startColor: AppPalette.alpha(root.accent, 0.1)
        middleColor: AppPalette.alpha(root.accent, 0.08)
        endColor: AppPalette.alpha(root.accent, 0.06)

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            spacing: 12
            IconTile {
                tileSize: 40
                iconSize: 22
                radius: 12
                icon: root.icon
                accent: root.accent
                color: AppPalette.alpha(root.accent, 0.18)
            }
            Text {
                textFormat: Text.PlainText
                objectName: "sectionTitle"
                Layout.fillWidth: true
                text: root.title
                color: AppPalette.ink
                font.pixelSize: 19
                font.weight: Font.Bold
                elide: Text.ElideRight
            }
        }
    }

    ColumnLayout {
        id: body
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: strip.bottom
        anchors.margins: 18
        spacing: 12
    }
}
