import QtQuick
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Scheduling

// The week shown, with the steps to the week before, the week after and this week.
KitCard {
    id: root

    required property MaintenanceSchedulePageState pageState

    implicitHeight: row.implicitHeight + 20

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 14
        spacing: 8

        AppIconButton {
            objectName: "previousWeekButton"
            iconName: "chevron_left"
            tip: AppText.schedPreviousWeek
            onClicked: root.pageState.previousWeek()
        }
        Text {
            textFormat: Text.PlainText
            objectName: "weekLabel"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: root.pageState.weekLabel
            color: AppPalette.ink
            font.pixelSize: 16
            font.weight: Font.Bold
            elide: Text.ElideRight
        }
        AppIconButton {
            objectName: "nextWeekButton"
            iconName: "chevron_right"
            tip: AppText.schedNextWeek
            onClicked: root.pageState.nextWeek()
        }
        AppButton {
            objectName: "thisWeekButton"
            dense: true
            kind: "outlined"
            text: AppText.schedThisWeekCaps
            onClicked: root.pageState.thisWeek()
        }
    }
}
