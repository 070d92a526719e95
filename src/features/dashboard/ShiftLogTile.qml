import QtQuick
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui

// One activity log entry: badge, shift, date and author, the text, and who updated it last.
Rectangle {
    id: root
    objectName: "shiftLogTile"

    // A presented entry, as the card's rows give its roles; `row` is the stored entry.
    required property var row
    required property bool instruction
    required property string shiftLabel
    required property string date
    required property string authorLine
    required property string entry
    required property string updatedLine
    required property bool canEdit
    property bool saving: false
    signal updateRequested()

    implicitHeight: column.implicitHeight + 24
    radius: 12
    color: root.instruction ? AppPalette.tint(AppPalette.amber) : AppPalette.canvas
    border.width: 1
    border.color: AppPalette.line

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 12
        spacing: 6

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Flow {
                Layout.fillWidth: true
                spacing: 10
                Rectangle {
                    visible: root.instruction
                    width: badge.implicitWidth + 14
                    height: badge.implicitHeight + 6
                    radius: height / 2
                    color: AppPalette.amber
                    Text {
                        id: badge
                        objectName: "instructionBadge"
                        anchors.centerIn: parent
                        text: AppText.slInstructionBadge
                        color: "white"
                        font.pixelSize: 10
                        font.weight: Font.Black
                    }
                }
                Text {
                    objectName: "shiftLogLabel"
                    text: root.shiftLabel
                    color: AppPalette.ink
                    font.pixelSize: 13
                    font.weight: Font.Bold
                    textFormat: Text.PlainText
                }
                Text {
                    objectName: "shiftLogDate"
                    text: root.date
                    color: AppPalette.slate
                    font.pixelSize: 13
                    textFormat: Text.PlainText
                }
                Text {
                    objectName: "shiftLogAuthor"
                    text: root.authorLine
                    color: AppPalette.slate
                    font.pixelSize: 12
                    textFormat: Text.PlainText
                }
            }
            AppIconButton {
                objectName: "updateActivityButton"
                visible: root.canEdit
                enabled: !root.saving
                size: 32
                iconName: "edit"
                iconColor: AppPalette.slate
                tip: AppText.slUpdateTip
                onClicked: root.updateRequested()
            }
        }
        Text {
            objectName: "shiftLogEntry"
            Layout.fillWidth: true
            text: root.entry
            color: AppPalette.ink
            font.pixelSize: 13
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        Text {
            objectName: "shiftLogUpdated"
            Layout.fillWidth: true
            visible: text !== ""
            text: root.updatedLine
            color: AppPalette.slate
            font.pixelSize: 11
            font.italic: true
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
    }
}
