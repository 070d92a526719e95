import QtQuick
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui

// One kind of inspection on the hub: what it covers, how many are completed, and the ways to
// start one and to see the saved ones.
KitCard {
    id: root

    property string icon
    property color accent
    property string title
    property string description
    property int count: 0
    property string startLabel
    property string historyLabel

    signal startRequested()
    signal historyRequested()

    implicitHeight: column.implicitHeight + 44

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 22
        spacing: 14

        IconTile { icon: root.icon; accent: root.accent }
        Text {
            textFormat: Text.PlainText
            text: root.title
            color: AppPalette.ink
            font.pixelSize: 20
            font.weight: Font.Bold
        }
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: root.description
            color: AppPalette.slate
            font.pixelSize: 14
            wrapMode: Text.WordWrap
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Text {
                textFormat: Text.PlainText
                objectName: root.objectName + "Count"
                text: root.count
                color: root.accent
                font.pixelSize: 34
                font.weight: Font.Black
            }
            Text {
                Layout.alignment: Qt.AlignBottom
                Layout.bottomMargin: 6
                text: AppText.completedCountCaps
                color: root.accent
                font.pixelSize: 12
                font.weight: Font.ExtraBold
                font.letterSpacing: 0.6
            }
            Item { Layout.fillWidth: true }
            Rectangle {
                implicitWidth: pill.implicitWidth + 20
                implicitHeight: 28
                radius: 14
                color: AppPalette.doneFill
                RowLayout {
                    id: pill
                    anchors.centerIn: parent
                    spacing: 4
                    MaterialIcon { name: "check_circle"; size: 15; color: AppPalette.doneGreen }
                    Text {
                        text: AppText.hubSavedIsCompleted
                        color: AppPalette.doneGreen
                        font.pixelSize: 11
                        font.weight: Font.ExtraBold
                    }
                }
            }
        }
        Flow {
            Layout.fillWidth: true
            spacing: 10
            AppButton {
                objectName: root.objectName + "Start"
                iconName: "add_task"
                text: root.startLabel
                brand: root.accent
                dense: true
                onClicked: root.startRequested()
            }
            AppButton {
                objectName: root.objectName + "History"
                kind: "outlined"
                iconName: "history"
                text: root.historyLabel
                brand: root.accent
                dense: true
                onClicked: root.historyRequested()
            }
        }
    }
}
