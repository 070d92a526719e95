import QtQuick
import QtQuick.Layouts
import Korvalinde.Ui

// One area at a glance: icon tile, title, two lines of description, the figure in the accent
// colour and the button that opens the area. The card itself is not tappable.
KitCard {
    id: root

    property string title
    property string description
    property string valueLine
    property string icon
    property color color: AppPalette.brandBlue
    property string buttonLabel

    signal activated()

    implicitHeight: layout.implicitHeight + 44
    implicitWidth: 420

    ColumnLayout {
        id: layout
        anchors.fill: parent
        anchors.margins: 22
        spacing: 10

        IconTile {
            tileSize: 44
            radius: 14
            icon: root.icon
            accent: root.color
        }
        Text {
            textFormat: Text.PlainText
            objectName: root.objectName + "Title"
            Layout.fillWidth: true
            text: root.title
            color: AppPalette.ink
            font.pixelSize: 17
            font.weight: Font.Black
            elide: Text.ElideRight
        }
        Text {
            textFormat: Text.PlainText
            objectName: root.objectName + "Description"
            Layout.fillWidth: true
            text: root.description
            color: AppPalette.slate
            font.pixelSize: 13
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        Text {
            textFormat: Text.PlainText
            objectName: root.objectName + "Value"
            Layout.fillWidth: true
            text: root.valueLine
            color: root.color
            font.pixelSize: 15
            font.weight: Font.Black
            elide: Text.ElideRight
        }
        Item { Layout.fillHeight: true }
        AppButton {
            objectName: root.objectName + "Button"
            kind: "outlined"
            dense: true
            brand: root.color
            outline: AppPalette.alpha(root.color, 0.45)
            text: root.buttonLabel
            onClicked: root.activated()
        }
    }
}
