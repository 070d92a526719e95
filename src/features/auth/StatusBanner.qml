import QtQuick
import QtQuick.Layouts
import Korvalinde.Ui

// A one-sentence outcome: teal with a check mark for success, red with an error icon otherwise.
Rectangle {
    id: root

    property bool success: true
    property string text

    readonly property color tone: success ? AppPalette.teal : AppPalette.danger

    implicitHeight: row.implicitHeight + 24
    radius: 12
    color: Qt.rgba(tone.r, tone.g, tone.b, 0.1)
    border.width: 1
    border.color: Qt.rgba(tone.r, tone.g, tone.b, 0.28)

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10

        MaterialIcon {
            Layout.alignment: Qt.AlignTop
            name: root.success ? "check_circle" : "error"
            size: 18
            color: root.tone
        }
        DataText {
            objectName: "bannerText"
            Layout.fillWidth: true
            text: root.text
            color: root.tone
            font.pixelSize: 12
            font.weight: Font.Bold
            wrapMode: Text.Wrap
        }
    }
}
