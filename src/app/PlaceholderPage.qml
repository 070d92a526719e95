import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.Ui

// Stands in for a page that is not built yet.
Rectangle {
    id: page
    property string title
    property string detail

    color: AppPalette.canvas

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 10
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "Korvalinde"
            color: AppPalette.ink
            font.pixelSize: 26
            font.weight: Font.Black
        }
        Label {
            objectName: "placeholderTitle"
            Layout.alignment: Qt.AlignHCenter
            text: page.title
            color: AppPalette.ink
            font.pixelSize: 18
            font.weight: Font.DemiBold
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: page.detail
            color: AppPalette.slate
            font.pixelSize: 14
        }
    }
}
