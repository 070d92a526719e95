import QtQuick
import QtQuick.Controls

Rectangle {
    objectName: "gatePlaceholder"
    color: "#F5F8FC"
    Label {
        anchors.centerIn: parent
        text: "Korvalinde"
        color: "#13243A"
        font.pixelSize: 22
        font.weight: Font.Black
    }
}
