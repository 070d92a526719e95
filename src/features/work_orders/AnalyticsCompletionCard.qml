import QtQuick
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui

// The average time from a request's creation to its completion, as one sentence.
KitCard {
    id: root

    property string sentence

    implicitHeight: row.implicitHeight + 40

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 20
        spacing: 16

        IconTile {
            Layout.alignment: Qt.AlignTop
            tileSize: 48
            radius: 14
            icon: "timer"
            accent: AppPalette.timerViolet
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 6
            Text {
                Layout.fillWidth: true
                text: AppText.analyticsTimeToComplete
                color: AppPalette.ink
                font.pixelSize: 16
                font.weight: Font.Black
            }
            Text {
                textFormat: Text.PlainText
                objectName: "completionSentence"
                Layout.fillWidth: true
                text: root.sentence
                color: AppPalette.slate
                font.pixelSize: 14
                wrapMode: Text.Wrap
            }
        }
    }
}
