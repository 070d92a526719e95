pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Scheduling

// Staff birthdays of the next 30 days, nearest first; absent when there are none.
KitCard {
    id: root

    required property MaintenanceSchedulePageState pageState
    readonly property var chips: pageState.birthdays

    visible: root.chips.count > 0
    implicitHeight: visible ? body.implicitHeight + 32 : 0

    ColumnLayout {
        id: body
        x: 16
        y: 16
        width: root.width - 32
        spacing: 14

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Rectangle {
                implicitWidth: 38
                implicitHeight: 38
                radius: 10
                color: AppPalette.paleBlue
                Text {
                    anchors.centerIn: parent
                    text: "🎂"
                    font.pixelSize: 20
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    objectName: "birthdaysTitle"
                    Layout.fillWidth: true
                    text: AppText.schedBirthdaysTitle
                    color: AppPalette.ink
                    font.pixelSize: 16
                    font.weight: Font.Bold
                }
                Text {
                    Layout.fillWidth: true
                    text: AppText.schedBirthdaysText
                    color: AppPalette.slate
                    font.pixelSize: 13
                    wrapMode: Text.Wrap
                }
            }
        }

        Flow {
            Layout.fillWidth: true
            spacing: 10
            Repeater {
                model: root.chips
                delegate: Rectangle {
                    id: chip
                    required property string name
                    required property string initials
                    required property string line
                    required property string photoBase64
                    required property string photoUrl
                    required property int index
                    objectName: "birthdayChip" + index
                    width: Math.max(220, Math.min(300, chipRow.implicitWidth + 24))
                    height: chipRow.implicitHeight + 16
                    radius: 14
                    color: AppPalette.faint
                    border.width: 1
                    border.color: AppPalette.line

                    RowLayout {
                        id: chipRow
                        x: 12
                        y: 8
                        width: chip.width - 24
                        spacing: 10
                        StaffAvatar {
                            radius: 19
                            photoBase64: chip.photoBase64
                            photoUrl: chip.photoUrl
                            label: chip.initials
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            DataText {
                                objectName: "birthdayName" + chip.index
                                Layout.fillWidth: true
                                text: chip.name
                                color: AppPalette.ink
                                font.pixelSize: 14
                                font.weight: Font.Bold
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                            Text {
                                textFormat: Text.PlainText
                                objectName: "birthdayLine" + chip.index
                                Layout.fillWidth: true
                                text: chip.line
                                color: AppPalette.slate
                                font.pixelSize: 12
                            }
                        }
                    }
                }
            }
        }
    }
}
