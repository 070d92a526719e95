import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Korvalinde.Ui

// A modal message with an icon, a title, a sentence and one button that closes it. A press
// beside it or Escape closes it too; `closed` tells every way.
AppDialog {
    id: dialog

    property string iconName
    property color iconColor: AppPalette.brandBlue
    property string heading
    property string message
    property string buttonText

    maxWidth: 420
    edge: 48
    padding: 24
    radius: 24
    Material.background: "white"

    contentItem: ColumnLayout {
        spacing: 14

        MaterialIcon {
            Layout.alignment: Qt.AlignHCenter
            name: dialog.iconName
            size: 32
            color: dialog.iconColor
        }
        Text {
            textFormat: Text.PlainText
            objectName: "dialogTitle"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: dialog.heading
            color: AppPalette.ink
            font.pixelSize: 22
            font.weight: Font.Black
            wrapMode: Text.Wrap
        }
        Text {
            textFormat: Text.PlainText
            objectName: "dialogMessage"
            Layout.fillWidth: true
            text: dialog.message
            color: AppPalette.slate
            font.pixelSize: 14
            lineHeight: 1.2
            wrapMode: Text.Wrap
        }
        AppButton {
            objectName: "dialogButton"
            Layout.alignment: Qt.AlignRight
            kind: "text"
            text: dialog.buttonText
            onClicked: dialog.close()
        }
    }
}
