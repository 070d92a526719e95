import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Inspections

// The monthly schedule's editor. It keeps its own copy of the values; switching the schedule
// off keeps the day and the reminder, and a stored reminder outside the choices stays as it
// was until another is picked.
AppDialog {
    id: root
    objectName: "scheduleDialog"

    required property InspectionsPageState hubState
    property bool scheduleOn: false
    property int day: 1
    property int reminderDays: 7

    function openFor(enabled, day, reminderDays) {
        root.scheduleOn = enabled
        root.day = day
        root.reminderDays = reminderDays
        open()
    }

    Connections {
        target: root.hubState
        function onScheduleSaved() {
            if (root.visible)
                root.close()
        }
    }

    maxWidth: 520
    padding: 22
    Material.accent: AppPalette.violet

    header: RowLayout {
        spacing: 10
        MaterialIcon {
            Layout.leftMargin: 22
            Layout.topMargin: 20
            name: "event_repeat"
            color: AppPalette.violet
        }
        Text {
            Layout.fillWidth: true
            Layout.topMargin: 20
            text: AppText.hubMonthlyTitle
            color: AppPalette.ink
            font.pixelSize: 20
            font.weight: Font.ExtraBold
        }
    }

    contentItem: ColumnLayout {
        spacing: 14
        Text {
            Layout.fillWidth: true
            text: AppText.hubScheduleText
            color: AppPalette.slate
            font.pixelSize: 14
            wrapMode: Text.WordWrap
        }
        RowLayout {
            Layout.fillWidth: true
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    text: AppText.hubEnableMonthly
                    color: AppPalette.ink
                    font.pixelSize: 15
                    font.weight: Font.Bold
                }
                Text {
                    text: AppText.hubEnableMonthlyText
                    color: AppPalette.slate
                    font.pixelSize: 13
                }
            }
            Switch {
                objectName: "scheduleSwitch"
                checked: root.scheduleOn
                onToggled: root.scheduleOn = checked
            }
        }
        AppDropdown {
            objectName: "scheduleDay"
            Layout.fillWidth: true
            label: AppText.hubDayField
            enabledField: root.scheduleOn
            items: {
                const days = []
                for (let d = 1; d <= 31; ++d)
                    days.push({ value: String(d), label: AppText.hubDayChoice.arg(d) })
                return days
            }
            value: String(root.day)
            onChosen: (value) => root.day = Number(value)
        }
        AppDropdown {
            objectName: "scheduleReminder"
            Layout.fillWidth: true
            label: AppText.hubRemindField
            enabledField: root.scheduleOn
            items: {
                const labels = root.hubState.reminderChoiceLabels()
                const choices = []
                for (let i = 0; i < labels.length; ++i)
                    choices.push({ value: String(i), label: labels[i] })
                return choices
            }
            // A stored value that is no choice shows none.
            value: String(root.hubState.reminderChoiceIndex(root.reminderDays))
            onChosen: (value) => root.reminderDays = root.hubState.reminderChoiceValue(Number(value))
        }
    }

    footer: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        AppButton {
            objectName: "scheduleCancel"
            Layout.bottomMargin: 16
            dense: true
            kind: "text"
            brand: AppPalette.violet
            text: AppText.cancelCaps
            onClicked: root.leave()
        }
        AppButton {
            objectName: "scheduleSave"
            Layout.bottomMargin: 16
            Layout.rightMargin: 20
            dense: true
            iconName: "save"
            brand: AppPalette.violet
            text: AppText.hubSaveSchedule
            onClicked: root.hubState.saveSchedule(root.scheduleOn, root.day, root.reminderDays)
        }
    }
}
