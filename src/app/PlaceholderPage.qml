import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Stands in for a page that is not built yet.
Rectangle {
    id: page
    property string title
    property string detail

    color: "#F5F8FC"

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 10
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "Korvalinde"
            color: "#13243A"
            font.pixelSize: 26
            font.weight: Font.Black
        }
        Label {
            objectName: "placeholderTitle"
            Layout.alignment: Qt.AlignHCenter
            text: page.title
            color: "#13243A"
            font.pixelSize: 18
            font.weight: Font.DemiBold
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: page.detail
            color: "#64748B"
            font.pixelSize: 14
        }
    }
}
