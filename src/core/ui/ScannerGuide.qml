import QtQuick

// The scanner's guide frame: a white rounded border with a soft dark shadow. A visual aid only:
// the square the reader searches is the frame's centred square, whatever this shows.
Item {
    id: root
    objectName: "scannerGuide"

    enabled: false

    Repeater {
        model: 4
        Rectangle {
            required property int index
            anchors.fill: parent
            anchors.margins: -(index + 1) * 2
            radius: 14 + (index + 1) * 2
            color: "transparent"
            border.width: 2
            border.color: Qt.rgba(0, 0, 0, 0.22 - index * 0.05)
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 14
        color: "transparent"
        border.width: 3
        border.color: "white"
    }
}
