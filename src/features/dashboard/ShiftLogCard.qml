pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Dashboard

// The front desk activity log: staff record what happened during their shift, managers post
// instructions; the newest entries, live from the cloud.
KitCard {
    id: root
    objectName: "shiftLogCard"

    readonly property alias cardState: log
    // A snack bar's text for the page.
    signal notice(string text, int ms)

    implicitHeight: (log.cloudReady ? body.implicitHeight : noCloud.implicitHeight) + 40

    ShiftLogCardState {
        id: log
        onNotice: (text, ms) => root.notice(text, ms)
    }

    Component.onCompleted: log.start()

    function openDialog(row) {
        dialogSlot.dialog().openFor(row)
    }

    Text {
        id: noCloud
        objectName: "shiftLogNoCloud"
        visible: !log.cloudReady
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 20
        text: AppText.slNoCloud
        color: AppPalette.slate
        font.pixelSize: 14
        wrapMode: Text.Wrap
    }

    // The log itself, made only with a ready cloud: a local dashboard shows the line above alone.
    ComponentSlot {
        id: body
        active: log.cloudReady
        visible: active
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 20
        height: implicitHeight

        sourceComponent: Component {
            ColumnLayout {
                spacing: 14

                GridLayout {
                    Layout.fillWidth: true
                    columns: root.width >= 620 ? 3 : 2
                    columnSpacing: 14
                    rowSpacing: 12
                    IconTile {
                        icon: "event_note"
                        radius: 14
                        accent: AppPalette.steelBlue
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 4
                        Text {
                            Layout.fillWidth: true
                            text: AppText.dashShiftLogTitle
                            color: AppPalette.ink
                            font.pixelSize: 16
                            font.weight: Font.Black
                            wrapMode: Text.Wrap
                        }
                        Text {
                            Layout.fillWidth: true
                            text: AppText.slSubtitle
                            color: AppPalette.slate
                            font.pixelSize: 12
                            wrapMode: Text.Wrap
                        }
                    }
                    AppButton {
                        objectName: "logActivityButton"
                        Layout.columnSpan: root.width >= 620 ? 1 : 2
                        dense: true
                        iconName: "note_add"
                        busy: log.saving
                        enabled: !log.saving
                        text: log.saving ? AppText.slSaving : AppText.slLogActivity
                        onClicked: root.openDialog(({}))
                    }
                }

                Text {
                    objectName: "shiftLogMessage"
                    Layout.fillWidth: true
                    visible: log.error !== ""
                    text: log.error
                    color: AppPalette.failureRed
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                }

                BusyIndicator {
                    objectName: "shiftLogLoading"
                    Layout.alignment: Qt.AlignHCenter
                    visible: log.loading
                    running: visible
                }

                Text {
                    objectName: "shiftLogEmpty"
                    Layout.fillWidth: true
                    visible: !log.loading && !log.hasRows
                    text: AppText.slEmpty
                    color: AppPalette.slate
                    font.pixelSize: 13
                    wrapMode: Text.Wrap
                }

                Repeater {
                    model: log.loading ? [] : log.rows
                    delegate: ShiftLogTile {
                        id: entryTile
                        Layout.fillWidth: true
                        saving: log.saving
                        onUpdateRequested: root.openDialog(entryTile.row)
                    }
                }
            }
        }
    }

    DialogSlot {
        id: dialogSlot
        sourceComponent: Component {
            ShiftLogDialog {
                cardState: log
            }
        }
    }
}
