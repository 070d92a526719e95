import QtQuick
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui

// The application's icon, name, credit line and purpose.
KitCard {
    objectName: "aboutCard"
    implicitHeight: content.implicitHeight + 44

    RowLayout {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 22
        spacing: 16

        Image {
            objectName: "aboutIcon"
            Layout.alignment: Qt.AlignTop
            Layout.preferredWidth: 56
            Layout.preferredHeight: 56
            source: "qrc:/assets/branding/korvalinde_app_icon.png"
            sourceSize.width: 112
            sourceSize.height: 112
            fillMode: Image.PreserveAspectFit
            smooth: true
            mipmap: true
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Text {
                Layout.fillWidth: true
                text: "Korvalinde"
                color: AppPalette.ink
                font.pixelSize: 18
                font.weight: Font.Bold
            }
            Text {
                objectName: "aboutCredit"
                Layout.fillWidth: true
                text: AppText.aboutCredit
                color: AppPalette.slate
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
            Text {
                objectName: "aboutTagline"
                Layout.fillWidth: true
                text: AppText.aboutTagline
                color: AppPalette.slate
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
        }
    }
}
