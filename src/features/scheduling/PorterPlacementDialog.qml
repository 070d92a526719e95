import QtQuick
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Scheduling

// A placed task's details: its day, porter and start time as tags, and its instructions.
// Editors remove it or change its time; both close the dialog first.
AppDialog {
    id: dialog
    objectName: "porterPlacementDialog"

    required property PorterDailyTasksSectionState section
    property var row: ({})
    property var shown: ({ title: "", tags: [], details: "" })

    function showFor(placement) {
        row = placement
        shown = section.placementDetails(placement)
        open()
    }

    maxWidth: 480
    title: shown.title

    contentItem: ColumnLayout {
        spacing: 12
        Flow {
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: dialog.shown.tags
                delegate: Rectangle {
                    required property var modelData
                    objectName: "porterPlacementTag"
                    // The tag's text is its only child; ids here would make the content immediate.
                    implicitWidth: children[0].implicitWidth + 20
                    implicitHeight: children[0].implicitHeight + 10
                    radius: height / 2
                    color: AppPalette.alpha(modelData.color, 0.12)
                    Text {
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        text: parent.modelData.text
                        color: parent.modelData.color
                        font.pixelSize: 12
                        font.weight: Font.Bold
                    }
                }
            }
        }
        DataText {
            objectName: "porterPlacementDetails"
            Layout.fillWidth: true
            visible: dialog.shown.details !== ""
            text: dialog.shown.details
            color: AppPalette.ink
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }
        Text {
            Layout.fillWidth: true
            visible: dialog.section.canEdit
            text: AppText.plannerDetailsHint
            color: AppPalette.slate
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
    }

    footer: RowLayout {
        spacing: 8
        AppButton {
            objectName: "porterRemovePlacement"
            Layout.leftMargin: 16
            Layout.bottomMargin: 12
            visible: dialog.section.canEdit
            dense: true
            kind: "text"
            brand: AppPalette.emergencyRed
            text: AppText.plannerRemoveCaps
            onClicked: {
                const placement = dialog.row
                dialog.close()
                dialog.section.removePlacement(placement)
            }
        }
        Item { Layout.fillWidth: true }
        AppButton {
            objectName: "porterChangeTime"
            Layout.bottomMargin: 12
            visible: dialog.section.canEdit
            enabled: !dialog.section.busy
            dense: true
            kind: "text"
            text: AppText.plannerChangeTimeCaps
            onClicked: {
                const placement = dialog.row
                dialog.close()
                dialog.section.changePlacementTime(placement)
            }
        }
        AppButton {
            objectName: "porterPlacementDone"
            Layout.rightMargin: 16
            Layout.bottomMargin: 12
            dense: true
            text: AppText.piDone
            onClicked: dialog.close()
        }
    }
}
