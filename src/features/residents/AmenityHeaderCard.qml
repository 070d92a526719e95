import QtQuick
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui

// The page's title card; managers get "ADD AMENITY".
KitCard {
    id: root
    objectName: "amenityHeaderCard"

    property bool canManage: false
    property bool busy: false

    signal addRequested()

    implicitHeight: row.implicitHeight + 40

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 20
        spacing: 16

        IconTile {
            icon: "event"
            accent: AppPalette.brandBlue
            tileSize: 52
            iconSize: 28
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Text {
                Layout.fillWidth: true
                text: AppText.amTitle
                color: AppPalette.ink
                font.pixelSize: 22
                font.weight: Font.Black
                wrapMode: Text.Wrap
            }
            Text {
                Layout.fillWidth: true
                text: AppText.amSubtitle
                color: AppPalette.slate
                font.pixelSize: 14
                wrapMode: Text.Wrap
            }
        }
        AppButton {
            objectName: "addAmenityButton"
            visible: root.canManage
            enabled: !root.busy
            dense: true
            iconName: "add"
            text: AppText.amAddAmenity
            onClicked: root.addRequested()
        }
    }
}
