pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Scheduling

// The staff schedule: one week of shifts of the company's maintenance members and roster staff,
// from the company cloud alone. Managers add, edit and delete; everyone else reads.
Rectangle {
    id: page
    objectName: "maintenanceSchedulePage"

    readonly property alias pageState: schedule
    // Latched by the end of the first load: later reloads keep what the page shows in place, so
    // the page keeps its scroll.
    property bool shownOnce: false
    readonly property bool loaded: !schedule.loading
    onLoadedChanged: if (loaded) shownOnce = true
    readonly property bool narrow: width < 900
    // After a failed read of the week chosen, nothing read for another week shows under it.
    readonly property bool weekShown: schedule.shownHolds || schedule.loading

    color: AppPalette.canvas

    MaintenanceSchedulePageState {
        id: schedule
        boardWidth: column.width
        onNotice: (text, ms) => notice.show(text, ms)
        onEditorRequested: (date, entry, staffKey) => editorSlot.dialog().openFor(date, entry, staffKey)
        onDeleteQuestion: (entryId) => deleteDialogSlot.dialog().ask(entryId)
        onCoverageQuestion: coverageDialogSlot.dialog().open()
        onAddStaffRequested: addStaffDialogSlot.dialog().openFor()
        onManageStaffRequested: manageStaffDialogSlot.dialog().openFor()
    }

    Component.onCompleted: schedule.start()

    Flickable {
        id: scroller
        objectName: "scheduleScroller"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 48
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: page.narrow ? 16 : 24
            y: 24
            width: scroller.width - 2 * x
            spacing: 16

            GridLayout {
                Layout.fillWidth: true
                columns: page.narrow ? 1 : 2
                columnSpacing: 16
                rowSpacing: 12

                AppPageHeader {
                    Layout.fillWidth: true
                    title: AppText.schedulers
                    subtitle: page.narrow ? AppText.schedSubtitleNarrow : AppText.schedSubtitleWide
                    icon: "calendar_month"
                }

                Flow {
                    Layout.fillWidth: page.narrow
                    Layout.preferredWidth: page.narrow ? -1 : implicitWidth
                    Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                    spacing: 10

                    AppButton {
                        objectName: "copyLastWeekButton"
                        visible: schedule.isManager
                        enabled: !schedule.busy && schedule.shownHolds
                        kind: "outlined"
                        iconName: "content_copy"
                        text: AppText.schedCopyLastWeek
                        onClicked: schedule.copyLastWeek()
                    }
                    AppButton {
                        objectName: "savePdfButton"
                        visible: schedule.isManager
                        enabled: !schedule.busy && schedule.shownHolds
                        kind: "outlined"
                        iconName: "picture_as_pdf"
                        text: AppText.savePdfCaps
                        onClicked: schedule.saveWeekPdf()
                    }
                    AppButton {
                        objectName: "addShiftButton"
                        visible: schedule.isManager
                        enabled: !schedule.busy
                        iconName: "add"
                        text: AppText.schedAddShiftCaps
                        onClicked: schedule.addShift()
                    }
                    AppIconButton {
                        objectName: "refreshButton"
                        iconName: "refresh"
                        tip: AppText.amRefresh
                        enabled: !schedule.loading
                        onClicked: schedule.refresh()
                    }
                }
            }

            KitCard {
                objectName: "scheduleErrorCard"
                visible: schedule.error !== ""
                Layout.fillWidth: true
                implicitHeight: errorRow.implicitHeight + 32
                color: AppPalette.failureFill
                border.color: AppPalette.failureLine
                RowLayout {
                    id: errorRow
                    anchors.fill: parent
                    anchors.margins: 16
                    spacing: 10
                    MaterialIcon {
                        Layout.alignment: Qt.AlignTop
                        name: "error_outline"
                        color: AppPalette.failureRed
                    }
                    DataText {
                        objectName: "scheduleErrorText"
                        Layout.fillWidth: true
                        text: schedule.error
                        color: AppPalette.failureRed
                        font.pixelSize: 14
                        font.weight: Font.Bold
                        wrapMode: Text.Wrap
                    }
                }
            }

            ScheduleWeekToolbar {
                objectName: "weekToolbar"
                Layout.fillWidth: true
                pageState: schedule
            }

            ScheduleCoverageStrip {
                objectName: "coverageStrip"
                visible: page.weekShown
                Layout.fillWidth: true
                pageState: schedule
            }

            ScheduleBirthdaysCard {
                objectName: "birthdaysCard"
                Layout.fillWidth: true
                visible: (!schedule.loading || page.shownOnce) && page.weekShown && chips.count > 0
                pageState: schedule
            }

            ScheduleViewSwitcher {
                objectName: "workGroupFilter"
                Layout.fillWidth: true
                pageState: schedule
            }

            ComponentSlot {
                Layout.fillWidth: true
                active: !schedule.compact
                visible: active && page.weekShown
                sourceComponent: Component {
                    ScheduleBoard {
                        objectName: "scheduleBoard"
                        pageState: schedule
                    }
                }
            }

            KitCard {
                id: compactCard
                objectName: "compactBoardCard"
                visible: schedule.compact && page.weekShown
                Layout.fillWidth: true
                implicitHeight: tileHead.height + (tileOpen ? compactBoard.implicitHeight + 16 : 0)
                clip: true
                property bool tileOpen: false

                Item {
                    id: tileHead
                    width: compactCard.width
                    height: 68

                    MouseArea {
                        objectName: "timelineTile"
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: compactCard.tileOpen = !compactCard.tileOpen
                    }

                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 18
                        anchors.rightMargin: 18
                        spacing: 14
                        MaterialIcon { name: "timeline"; color: AppPalette.brandBlue }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Text {
                                Layout.fillWidth: true
                                text: AppText.schedTimelineTile
                                color: AppPalette.ink
                                font.pixelSize: 15
                                font.weight: Font.Bold
                            }
                            Text {
                                Layout.fillWidth: true
                                text: AppText.schedTimelineTileHint
                                color: AppPalette.slate
                                font.pixelSize: 13
                            }
                        }
                        MaterialIcon {
                            name: compactCard.tileOpen ? "expand_less" : "expand_more"
                            color: AppPalette.slate
                        }
                    }
                }

                ComponentSlot {
                    id: compactBoard
                    active: schedule.compact && compactCard.tileOpen
                    y: tileHead.height
                    width: compactCard.width
                    height: implicitHeight
                    sourceComponent: Component {
                        ScheduleBoard {
                            objectName: "compactScheduleBoard"
                            pageState: schedule
                            framed: false
                        }
                    }
                }
            }

            Text {
                objectName: "noStaffText"
                visible: schedule.noStaff && schedule.shownHolds
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: AppText.schedNoStaff
                color: AppPalette.slate
                font.pixelSize: 14
                wrapMode: Text.Wrap
            }

            Flow {
                objectName: "managerTools"
                visible: schedule.isManager && (!schedule.loading || page.shownOnce)
                Layout.fillWidth: true
                spacing: 10
                AppButton {
                    objectName: "addStaffButton"
                    enabled: !schedule.busy
                    kind: "outlined"
                    iconName: "person_add"
                    text: AppText.schedAddStaffCaps
                    onClicked: schedule.openAddStaff()
                }
                AppButton {
                    objectName: "manageStaffButton"
                    enabled: !schedule.busy
                    kind: "outlined"
                    iconName: "manage_accounts"
                    text: AppText.schedManageStaffCaps
                    onClicked: schedule.openManageStaff()
                }
                AppButton {
                    objectName: "coverageButton"
                    enabled: !schedule.busy && !schedule.loading && schedule.shownHolds
                    kind: "outlined"
                    iconName: "schedule"
                    text: AppText.schedCoverageCaps
                    onClicked: schedule.generateConciergeCoverage()
                }
            }

            BusyIndicator {
                objectName: "scheduleLoading"
                visible: schedule.loading && !page.shownOnce
                running: visible
                Layout.alignment: Qt.AlignHCenter
            }

            PorterDailyTasksSection {
                Layout.fillWidth: true
                viewTop: scroller.contentY - column.y - y
                viewBottom: viewTop + scroller.height
                canEdit: schedule.isManager
                onNotice: (text, ms) => notice.show(text, ms)
            }
        }
    }

    DialogSlot {
        id: deleteDialogSlot
        sourceComponent: Component {
            ScheduleDeleteDialog {
                onConfirmed: (entryId) => schedule.confirmDelete(entryId)
            }
        }
    }

    DialogSlot {
        id: editorSlot
        sourceComponent: Component {
            ScheduleEditorDialog {
                page: schedule
            }
        }
    }

    DialogSlot {
        id: coverageDialogSlot
        sourceComponent: Component {
            ScheduleCoverageDialog {
                onConfirmed: schedule.confirmCoverage()
            }
        }
    }

    DialogSlot {
        id: addStaffDialogSlot
        sourceComponent: Component {
            AddStaffDialog {
                page: schedule
            }
        }
    }

    DialogSlot {
        id: manageStaffDialogSlot
        sourceComponent: Component {
            ManageStaffDialog {
                page: schedule
            }
        }
    }

    AppNoticeBar {
        id: notice
        objectName: "scheduleNotice"
    }
}
