import QtQuick
import QtQuick.Layouts
import Korvalinde.Ui

// One labelled value of the inspection header: an icon beside a small capital caption over the value.
RowLayout {
    id: root

    property string icon
    property string caption
    property string value

    spacing: 10

    IconTile {
        radius: 10
        icon: root.icon
        accent: AppPalette.steelBlue
        tileSize: 38
        iconSize: 20
    }
    ColumnLayout {
        spacing: 2
        Text {
            textFormat: Text.PlainText
            text: root.caption
            color: AppPalette.slate
            font.pixelSize: 11
            font.weight: Font.Bold
            font.letterSpacing: 0.6
        }
        DataText {
            objectName: root.objectName + "Value"
            text: root.value
            color: AppPalette.ink
            font.pixelSize: 15
            font.weight: Font.Bold
        }
    }
}
