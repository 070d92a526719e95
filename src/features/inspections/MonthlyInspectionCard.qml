import QtQuick
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Inspections

// The monthly common-area schedule: its badges, and either the reminder panel (due within the
// reminder window) or the next date with a way to start now.
KitCard {
    id: root
    objectName: "monthlyInspectionCard"

    required property InspectionsPageState hubState
    readonly property bool active: hubState.reminderActive

    signal scheduleRequested()
    signal startRequested()

    implicitHeight: column.implicitHeight + 44
    border.color: active ? AppPalette.dueLine : AppPalette.line

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 22
        spacing: 14

        RowLayout {
            Layout.fillWidth: true
            spacing: 14
            IconTile { icon: "event_repeat"; accent: AppPalette.violet }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    text: AppText.hubMonthlyTitle
                    color: AppPalette.ink
                    font.pixelSize: 18
                    font.weight: Font.Bold
                }
                Text {
                    Layout.fillWidth: true
                    text: AppText.hubMonthlyText
                    color: AppPalette.slate
                    font.pixelSize: 13
                    wrapMode: Text.WordWrap
                }
            }
            AppButton {
                objectName: "scheduleButton"
                kind: "outlined"
                dense: true
                iconName: "settings"
                text: root.hubState.scheduleEnabled ? AppText.hubEditSchedule : AppText.hubSetSchedule
                onClicked: root.scheduleRequested()
            }
        }

        Text {
            objectName: "scheduleOffLine"
            Layout.fillWidth: true
            visible: !root.hubState.scheduleEnabled
            text: AppText.hubNoSchedule
            color: AppPalette.slate
            font.pixelSize: 14
            wrapMode: Text.WordWrap
        }

        Flow {
            Layout.fillWidth: true
            visible: root.hubState.scheduleEnabled
            spacing: 8
            HistoryChip { objectName: "dayBadge"; text: root.hubState.dayBadge; colour: AppPalette.violet }
            HistoryChip { objectName: "reminderBadge"; text: root.hubState.reminderBadge; colour: AppPalette.steelBlue }
            HistoryChip {
                objectName: "dueBadge"
                visible: text.length > 0
                text: root.hubState.dueBadge
                colour: root.active ? AppPalette.dueAmber : AppPalette.doneGreen
            }
        }

        Rectangle {
            objectName: "reminderPanel"
            Layout.fillWidth: true
            visible: root.hubState.scheduleEnabled && root.active
            implicitHeight: panelRow.implicitHeight + 24
            radius: 12
            color: AppPalette.dueFill
            border.color: AppPalette.dueLine
            RowLayout {
                id: panelRow
                anchors.fill: parent
                anchors.margins: 12
                spacing: 10
                MaterialIcon { name: "notifications_active"; size: 22; color: AppPalette.dueAmber }
                Text {
                    textFormat: Text.PlainText
                    objectName: "reminderText"
                    Layout.fillWidth: true
                    text: root.hubState.reminderText
                    color: AppPalette.dueInk
                    font.pixelSize: 14
                    font.weight: Font.Bold
                    wrapMode: Text.WordWrap
                }
                AppButton {
                    objectName: "reminderStart"
                    dense: true
                    iconName: "play_arrow"
                    text: AppText.startInspectionCaps
                    brand: AppPalette.dueAmber
                    onClicked: root.startRequested()
                }
            }
        }

        RowLayout {
            objectName: "nextRow"
            Layout.fillWidth: true
            visible: root.hubState.scheduleEnabled && !root.active && root.hubState.nextLine.length > 0
            spacing: 10
            MaterialIcon { name: "notifications_none"; size: 22; color: AppPalette.hint }
            Text {
                textFormat: Text.PlainText
                objectName: "nextLine"
                Layout.fillWidth: true
                text: root.hubState.nextLine
                color: AppPalette.slate
                font.pixelSize: 14
                wrapMode: Text.WordWrap
            }
            AppButton {
                objectName: "startNow"
                kind: "outlined"
                dense: true
                iconName: "play_arrow"
                text: AppText.hubStartNow
                onClicked: root.startRequested()
            }
        }
    }
}
