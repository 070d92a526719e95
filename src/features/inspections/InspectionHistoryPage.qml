pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Inspections

// One apartment's saved inspections, newest first; above them, those the cloud refused for good
// and why. A card opens the inspection's detail on the same stack; its menu deletes it after a
// confirmation. Closes itself with StackView.view.pop().
Page {
    id: root
    objectName: "inspectionHistoryPage"

    property string apartmentNumber
    readonly property alias history: history

    InspectionHistoryPageState {
        id: history
        apartmentNumber: root.apartmentNumber
        onNotice: (text, ms) => notice.show(text, ms)
    }

    function openDetail(record) {
        root.StackView.view.push(detailComponent, { record: record })
    }

    background: Rectangle { color: AppPalette.canvas }

    header: AppBar {
        backName: "savedInspectionBack"
        titleName: "savedInspectionTitle"
        title: history.title
        onBack: root.StackView.view.pop()
    }

    BusyIndicator {
        objectName: "historyLoading"
        anchors.centerIn: parent
        visible: history.busy
        running: visible
    }

    DataText {
        objectName: "historyMessage"
        anchors.centerIn: parent
        width: parent.width - 48
        horizontalAlignment: Text.AlignHCenter
        visible: !history.busy && text !== ""
        text: history.error !== "" ? history.error
              : history.cards.length === 0 ? AppText.savedInspectionEmpty : ""
        color: history.error !== "" ? AppPalette.failureRed : AppPalette.ink
        font.pixelSize: history.error !== "" ? 15 : 20
        font.weight: history.error !== "" ? Font.Normal : Font.Bold
        wrapMode: Text.Wrap
    }

    // The inspections the cloud refused for good, each named with the reason.
    SharingProblemText {
        id: sharingProblem
        objectName: "sharingProblem"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 20
        visible: !history.busy && text !== ""
        text: history.sharingProblem
    }

    AppListView {
        id: list
        objectName: "historyList"
        anchors.top: sharingProblem.visible ? sharingProblem.bottom : parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        visible: !history.busy && history.cards.length > 0
        spacing: 12
        clip: true
        model: history.cards
        delegate: InspectionHistoryCard {
            required property var modelData
            required property int index
            objectName: "historyCard-" + index
            width: ListView.view.width
            card: modelData
            onOpened: root.openDetail(modelData.record)
            onDeleteRequested: deleteDialogSlot.dialog().ask(modelData.id)
        }
    }

    DialogSlot {
        id: deleteDialogSlot
        sourceComponent: Component {
            DeleteInspectionDialog {
                onConfirmed: (id) => history.deleteInspection(id)
            }
        }
    }

    Component {
        id: detailComponent
        InspectionDetailPage {}
    }

    AppNoticeBar {
        id: notice
        objectName: "historyNotice"
    }
}
