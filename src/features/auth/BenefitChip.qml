import QtQuick

// A small white-on-translucent label of the sign-in brand panel.
Rectangle {
    id: root

    property string label

    implicitWidth: labelText.implicitWidth + 24
    implicitHeight: labelText.implicitHeight + 14
    radius: 10
    color: Qt.rgba(1, 1, 1, 18 / 255)
    border.width: 1
    border.color: Qt.rgba(1, 1, 1, 0.18)

    Text {
        textFormat: Text.PlainText
        id: labelText
        anchors.centerIn: parent
        text: root.label
        color: "white"
        font.pixelSize: 12
        font.weight: Font.Bold
    }
}
