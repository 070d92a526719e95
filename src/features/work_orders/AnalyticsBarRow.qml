import QtQuick
import QtQuick.Layouts
import Korvalinde.Ui

// A name with its count, over a bar filled to the count's share of the list's largest.
ColumnLayout {
    id: root

    property string label
    property int count
    // count ÷ largest count, from 0 to 1.
    property real fraction
    property color color: AppPalette.steelBlue

    spacing: 6

    RowLayout {
        Layout.fillWidth: true
        spacing: 12
        DataText {
            Layout.fillWidth: true
            text: root.label
            color: AppPalette.ink
            font.pixelSize: 14
            font.weight: Font.Bold
            elide: Text.ElideRight
        }
        Text {
            textFormat: Text.PlainText
            objectName: root.objectName + "Count"
            text: String(root.count)
            color: root.color
            font.pixelSize: 14
            font.weight: Font.Black
        }
    }
    Rectangle {
        id: track
        objectName: root.objectName + "Track"
        Layout.fillWidth: true
        implicitHeight: 10
        radius: 5
        color: AppPalette.barTrack
        Rectangle {
            objectName: root.objectName + "Fill"
            width: track.width * Math.max(0, Math.min(1, root.fraction))
            height: parent.height
            radius: 5
            color: root.color
        }
    }
}
