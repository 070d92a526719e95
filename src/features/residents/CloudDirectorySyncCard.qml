import QtQuick
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Residents

// Moves the building directory between this computer and the company workspace by hand.
// Takes no space without a ready cloud.
KitCard {
    id: card
    objectName: "cloudDirectorySyncCard"

    readonly property alias syncState: sync

    CloudDirectorySyncCardState { id: sync }
    Component.onCompleted: sync.refreshSettings()

    visible: sync.cloudReady
    implicitWidth: 560
    implicitHeight: sync.cloudReady ? content.implicitHeight + 40 : 0

    ColumnLayout {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 20
        spacing: 16

        RowLayout {
            Layout.fillWidth: true
            spacing: 14

            IconTile {
                Layout.alignment: Qt.AlignTop
                icon: "cloud_sync"
                radius: 14
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Text {
                    objectName: "syncCardTitle"
                    Layout.fillWidth: true
                    text: AppText.cloudDirectorySync
                    color: AppPalette.ink
                    font.pixelSize: 17
                    font.weight: Font.Black
                    wrapMode: Text.Wrap
                }
                DataText {
                    objectName: "syncCardSubtitle"
                    Layout.fillWidth: true
                    text: sync.subtitle
                    color: AppPalette.slate
                    font.pixelSize: 13
                    wrapMode: Text.Wrap
                }
            }
            Rectangle {
                objectName: "cloudChip"
                Layout.alignment: Qt.AlignTop
                implicitWidth: chipRow.implicitWidth + 20
                implicitHeight: 30
                radius: 15
                color: AppPalette.paleTeal
                border.width: 1
                border.color: AppPalette.successLine
                Row {
                    id: chipRow
                    anchors.centerIn: parent
                    spacing: 6
                    MaterialIcon { name: "cloud_done"; size: 16; color: AppPalette.green }
                    Text {
                        text: AppText.cloudChip
                        color: AppPalette.green
                        font.pixelSize: 12
                        font.weight: Font.Black
                        font.letterSpacing: 0.6
                    }
                }
            }
        }

        Flow {
            Layout.fillWidth: true
            spacing: 10
            AppButton {
                objectName: "uploadLocalDataButton"
                text: sync.busy ? AppText.syncingDirectory : AppText.uploadLocalData
                iconName: "cloud_upload"
                busy: sync.busy
                enabled: !sync.busy
                onClicked: sync.upload()
            }
            AppButton {
                objectName: "refreshFromCloudButton"
                kind: "outlined"
                text: AppText.refreshFromCloud
                iconName: "cloud_download"
                enabled: !sync.busy
                onClicked: sync.download()
            }
        }

        Rectangle {
            id: banner
            objectName: "syncResultBanner"
            // A failed transfer's sentence, else the last transfer's.
            readonly property bool failed: sync.error !== ""
            Layout.fillWidth: true
            visible: failed || sync.resultText !== ""
            implicitHeight: resultRow.implicitHeight + 24
            radius: 12
            color: failed ? AppPalette.failureFill : AppPalette.paleTeal
            border.width: 1
            border.color: failed ? AppPalette.failureLine : AppPalette.successLine

            RowLayout {
                id: resultRow
                anchors.fill: parent
                anchors.margins: 12
                spacing: 10
                MaterialIcon {
                    objectName: "syncResultIcon"
                    Layout.alignment: Qt.AlignTop
                    name: banner.failed ? "error" : "check_circle"
                    size: 20
                    color: banner.failed ? AppPalette.failureRed : AppPalette.green
                }
                DataText {
                    objectName: "syncResultText"
                    Layout.fillWidth: true
                    text: banner.failed ? sync.error : sync.resultText
                    color: AppPalette.ink
                    font.pixelSize: 13
                    font.weight: Font.Bold
                    wrapMode: Text.Wrap
                }
            }
        }
    }
}
