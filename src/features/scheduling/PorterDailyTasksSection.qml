pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Scheduling

// The porters' weekly recurring task planner at the foot of the schedule page: one porter's
// week at a time, the shared task library beside or above it, and the porter's week as a PDF.
// It loads and refreshes its own tables; notices go out through `notice`.
KitCard {
    id: root
    objectName: "porterDailyTasksSection"

    property bool canEdit: false
    // The part of the section in view, in its own coordinates, where a page scrolls it.
    property real viewTop: -Infinity
    property real viewBottom: Infinity
    readonly property alias sectionState: planner
    // Latched by the end of the first load. Later reloads (after each save) keep the library and
    // the board in place, without a spinner above them, so the page around them keeps its scroll.
    property bool shownOnce: false
    readonly property bool loaded: !planner.loading
    onLoadedChanged: if (loaded) shownOnce = true
    readonly property real contentWidth: width - 40
    readonly property bool sideBySide: contentWidth >= 1450

    signal notice(string text, int ms)

    implicitHeight: layout.implicitHeight + 40

    PorterDailyTasksSectionState {
        id: planner
        canEdit: root.canEdit
        // A reload during a drag must not take away the card dragged or the chip it is over.
        listsHeld: dragGhost.dragging
        onNotice: (text, ms) => root.notice(text, ms)
        onTimeRequested: (minute) => timeDialogSlot.dialog().openAt(minute)
        onChooseTaskRequested: (templates) => chooseDialogSlot.dialog().openWith(templates)
        onTemplateRequested: (row) => templateDialogSlot.dialog().openWith(row)
        onPorterNameRequested: (porter, name) => nameDialogSlot.dialog().openFor(porter, name)
        onArchiveQuestion: (title, text) => archiveDialogSlot.dialog().ask(title, text)
    }

    Component.onCompleted: planner.start()

    ColumnLayout {
        id: layout
        x: 20
        y: 20
        width: root.contentWidth
        spacing: 14

        RowLayout {
            Layout.fillWidth: true
            spacing: 14
            IconTile {
                icon: "drag_indicator"
                tileSize: 44
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    Layout.fillWidth: true
                    text: AppText.plannerTitle
                    color: AppPalette.ink
                    font.pixelSize: 18
                    font.weight: Font.Bold
                    wrapMode: Text.Wrap
                }
                Text {
                    Layout.fillWidth: true
                    text: AppText.plannerSubtitle
                    color: AppPalette.slate
                    font.pixelSize: 13
                    wrapMode: Text.Wrap
                }
            }
            Rectangle {
                implicitWidth: badge.implicitWidth + 20
                implicitHeight: badge.implicitHeight + 10
                radius: height / 2
                color: AppPalette.alpha(AppPalette.teal, 0.12)
                Text {
                    id: badge
                    anchors.centerIn: parent
                    text: AppText.plannerSharedBadge
                    color: AppPalette.teal
                    font.pixelSize: 11
                    font.weight: Font.Bold
                }
            }
            AppButton {
                objectName: "porterSavePdf"
                enabled: !planner.busy && planner.shownHolds
                kind: "outlined"
                dense: true
                iconName: "picture_as_pdf"
                text: planner.pdfButtonText
                onClicked: planner.savePdf()
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Text {
                Layout.fillWidth: true
                text: AppText.plannerSummaryLead
                color: AppPalette.ink
                font.pixelSize: 13
                font.weight: Font.DemiBold
            }
            Text {
                textFormat: Text.PlainText
                objectName: "porterSummary"
                text: planner.summaryText
                color: AppPalette.slate
                font.pixelSize: 13
            }
        }

        Flow {
            objectName: "porterChips"
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: planner.porterChips
                delegate: Row {
                    id: chipRow
                    required property int number
                    required property string label
                    required property bool selected
                    required property string editTooltip
                    spacing: 2
                    FilterChip {
                        id: chip
                        objectName: "porterChip-" + chipRow.number
                        text: chipRow.label
                        enabled: !planner.busy
                        selected: chipRow.selected || chipDrop.containsDrag
                        onClicked: planner.selectPorter(chipRow.number)

                        Rectangle {
                            anchors.fill: parent
                            radius: 18
                            color: "transparent"
                            border.width: 2
                            border.color: AppPalette.teal
                            visible: chipDrop.containsDrag
                        }
                        DropArea {
                            id: chipDrop
                            objectName: "porterChipDrop-" + chipRow.number
                            anchors.fill: parent
                            keys: ["porterTask"]
                            onEntered: (drag) => { drag.accepted = planner.chipAccepts(dragGhost.payload) }
                            onDropped: (drag) => planner.dropOnChip(dragGhost.payload, chipRow.number)
                        }
                    }
                    AppIconButton {
                        objectName: "porterEditName-" + chipRow.number
                        anchors.verticalCenter: chip.verticalCenter
                        visible: root.canEdit
                        enabled: !planner.busy
                        size: 30
                        iconName: "edit"
                        tip: chipRow.editTooltip
                        onClicked: planner.editPorterName(chipRow.number)
                    }
                }
            }
        }

        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: planner.helpText
            color: AppPalette.slate
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }

        Rectangle {
            objectName: "porterErrorCard"
            Layout.fillWidth: true
            visible: planner.errorCard !== ""
            implicitHeight: errorRow.implicitHeight + 20
            radius: 12
            color: AppPalette.failureFill
            border.width: 1
            border.color: AppPalette.failureLine
            RowLayout {
                id: errorRow
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                anchors.leftMargin: 14
                anchors.rightMargin: 6
                spacing: 10
                MaterialIcon {
                    name: "error_outline"
                    size: 22
                    color: AppPalette.failureRed
                }
                DataText {
                    objectName: "porterErrorText"
                    Layout.fillWidth: true
                    text: planner.errorCard
                    color: AppPalette.ink
                    font.pixelSize: 13
                    wrapMode: Text.Wrap
                }
                AppIconButton {
                    objectName: "porterRefresh"
                    iconName: "refresh"
                    tip: AppText.plannerRefresh
                    onClicked: planner.refresh()
                }
            }
        }

        BusyIndicator {
            objectName: "porterLoading"
            visible: planner.loading && !root.shownOnce && !dragGhost.dragging
            running: visible
            Layout.alignment: Qt.AlignHCenter
        }

        GridLayout {
            objectName: "porterContent"
            Layout.fillWidth: true
            // Drawn only while part of it is in view. The scene graph batches what is scrolled
            // out of view as well, and the renderer keeps the buffers of the most it ever drew;
            // the library and the week are most of the schedule page. Opacity, unlike
            // visibility, keeps their place in the layout.
            opacity: layout.y + y < root.viewBottom && layout.y + y + height > root.viewTop ? 1 : 0
            // A reload from elsewhere does not pull the board from under a drag.
            visible: !planner.loading || dragGhost.dragging || root.shownOnce
            columns: root.sideBySide ? 2 : 1
            columnSpacing: 16
            rowSpacing: 16
            PorterTaskLibrary {
                Layout.preferredWidth: root.sideBySide ? 300 : -1
                Layout.fillWidth: !root.sideBySide
                Layout.alignment: Qt.AlignTop
                section: planner
                ghost: dragGhost
            }
            PorterWeekBoard {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                section: planner
                ghost: dragGhost
                onPlacementTapped: (row) => placementDialogSlot.dialog().showFor(row)
            }
        }
    }

    PorterDragGhost { id: dragGhost }

    DialogSlot {
        id: timeDialogSlot
        sourceComponent: Component {
            TaskTimeDialog {
                onFinished: (minute) => planner.answerTime(minute)
            }
        }
    }
    DialogSlot {
        id: chooseDialogSlot
        sourceComponent: Component {
            ChooseTaskDialog {
                onFinished: (row) => planner.answerTask(row)
            }
        }
    }
    DialogSlot {
        id: templateDialogSlot
        sourceComponent: Component {
            TaskTemplateDialog {
                onFinished: (draft) => planner.answerTemplate(draft)
            }
        }
    }
    DialogSlot {
        id: nameDialogSlot
        sourceComponent: Component {
            PorterNameDialog {
                onFinished: (name) => planner.answerPorterName(name)
            }
        }
    }
    DialogSlot {
        id: archiveDialogSlot
        sourceComponent: Component {
            PorterArchiveDialog {
                onAnswered: (archive) => planner.answerArchive(archive)
            }
        }
    }
    DialogSlot {
        id: placementDialogSlot
        sourceComponent: Component {
            PorterPlacementDialog {
                section: planner
            }
        }
    }
}
