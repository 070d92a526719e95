import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.WorkOrders

// The full view of one service request, shown by the list page in its list's place: status,
// assignee, the resident's confirmation e-mail, contacting the resident and the request's PDF.
// The page works on its own copy of the request.
Page {
    id: root
    objectName: "workOrderDetailPage"

    // The request as the list page holds it (its JSON map).
    property var workOrder: ({})
    property bool canChangeAssignee: false

    signal back()

    readonly property alias detailState: workOrderState

    WorkOrderDetailPageState {
        id: workOrderState
        workOrder: root.workOrder
        canChangeAssignee: root.canChangeAssignee
        onNotice: (text, ms) => notice.show(text, ms)
        onPickerRequested: (currentUserId) => picker.openFor(currentUserId)
    }

    background: Rectangle { color: AppPalette.canvas }

    // Until the context is read the page shows only its spinner.
    readonly property bool readingContext: workOrderState.activity === "context"

    header: AppBar {
        objectName: "detailTopBar"
        visible: !root.readingContext
        title: workOrderState.topTitle
        backName: "detailBack"
        backTip: AppText.srDetailBackTooltip
        titleName: "detailTopTitle"
        leadingMargin: 4
        trailingMargin: 4
        onBack: root.back()
        ToolButton {
            objectName: "detailTopPdf"
            enabled: !workOrderState.busy
            ToolTip.visible: hovered
            ToolTip.text: AppText.savePdf
            contentItem: MaterialIcon { name: "picture_as_pdf"; size: 22; color: AppPalette.brandBlue }
            onClicked: workOrderState.savePdf()
        }
    }

    BusyIndicator {
        objectName: "detailLoading"
        anchors.centerIn: parent
        visible: root.readingContext
        running: root.readingContext
    }

    ScrollView {
        id: scroller
        objectName: "detailScroller"
        anchors.fill: parent
        visible: !root.readingContext
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            x: Math.max(0, (scroller.availableWidth - width) / 2)
            width: Math.min(scroller.availableWidth, 1100)
            spacing: 14

            Item { implicitHeight: 4 }

            DetailBrandCard {
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                detail: workOrderState
            }

            DetailNotificationCard {
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                detail: workOrderState
            }

            // A new assignment makes a new card, which reads its e-mail afresh.
            Repeater {
                model: workOrderState.assignmentCardKey !== "" ? [workOrderState.assignmentCardKey] : []
                delegate: AssignmentEmailCard {
                    required property string modelData
                    Layout.fillWidth: true
                    Layout.leftMargin: 20
                    Layout.rightMargin: 20
                    workOrderId: modelData.split(":")[0]
                }
            }

            DetailSummaryCards {
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                detail: workOrderState
            }

            AppButton {
                objectName: "detailSavePdfButton"
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                iconName: "picture_as_pdf"
                text: AppText.srDetailSavePdfButton
                busy: workOrderState.activity === "pdf"
                enabled: !workOrderState.busy
                onClicked: workOrderState.savePdf()
            }

            DetailResidentCard {
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                visible: workOrderState.isApartment
                detail: workOrderState
            }

            DetailRequestCard {
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                detail: workOrderState
            }

            DetailStatusCard {
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                detail: workOrderState
            }

            Rectangle {
                objectName: "detailNote"
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                implicitHeight: noteRow.implicitHeight + 28
                radius: 14
                color: AppPalette.tint(WorkOrderLook.sectionBlue)
                RowLayout {
                    id: noteRow
                    anchors.fill: parent
                    anchors.margins: 14
                    spacing: 12
                    MaterialIcon { name: "verified"; size: 22; color: WorkOrderLook.sectionBlue }
                    DataText {
                        objectName: "detailNoteText"
                        Layout.fillWidth: true
                        text: workOrderState.noteText
                        color: AppPalette.ink
                        font.pixelSize: 13
                        wrapMode: Text.Wrap
                    }
                }
            }

            Item { implicitHeight: 20 }
        }
    }

    AssignmentPicker {
        id: picker
        onChosen: (userId, displayName) => workOrderState.assign(userId, displayName)
    }

    AppNoticeBar {
        id: notice
        objectName: "detailNotice"
    }
}
