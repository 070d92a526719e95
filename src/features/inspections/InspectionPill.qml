import QtQuick

// A pill-shaped count: the caption, two spaces and the number, in its colour on a tint of it.
Rectangle {
    id: root

    property string caption
    property int count
    property color accent

    implicitWidth: label.implicitWidth + 28
    implicitHeight: 34
    radius: height / 2
    color: Qt.rgba(accent.r, accent.g, accent.b, 20 / 255)

    Text {
        textFormat: Text.PlainText
        id: label
        objectName: root.objectName + "Text"
        anchors.centerIn: parent
        text: root.caption + "  " + root.count
        color: root.accent
        font.pixelSize: 13
        font.weight: Font.ExtraBold
    }
}
