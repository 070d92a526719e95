pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Inspections

// "Property Inspection History": the saved common-area inspections, newest first, each with its
// PDF report to save or share; above them, the ones the cloud refused for good and why. Opened on a StackView; closes itself with StackView.view.pop().
// A destination of the bottom bar opens a new shell at that module.
Page {
    id: root
    objectName: "propertyHistoryPage"

    readonly property alias history: history
    // The common-area inspection page the empty state opens; none: the button rests.
    property Component propertyInspectionPage: null

    PropertyInspectionHistoryState {
        id: history
        onNotice: (text, ms) => notice.show(text, ms)
    }

    function startInspection() {
        const page = root.StackView.view.push(root.propertyInspectionPage)
        const closed = page ? page["closed"] : undefined
        if (closed !== undefined)
            closed.connect(() => history.load())
    }

    function openModule(position) {
        const module = history.moduleOfDestination(position)
        if (root.StackView.view)
            root.StackView.view.pop(null)
        RootApp.showShell(module)
    }

    background: Rectangle { color: AppPalette.canvas }

    header: AppBar {
        titleName: "savedInspectionTitle"
        title: AppText.propertyHistoryTitle
        backName: "propertyHistoryBack"
        onBack: root.StackView.view.pop()
    }

    footer: PropertyHistoryNavigation {
        onChosen: (position) => root.openModule(position)
    }

    BusyIndicator {
        objectName: "propertyHistoryProgress"
        anchors.centerIn: parent
        // A read with nothing shown yet; a report or a reread keeps the list.
        visible: history.busy && history.cards.length === 0
        running: visible
    }

    ColumnLayout {
        objectName: "propertyHistoryEmpty"
        anchors.centerIn: parent
        visible: !history.busy && history.cards.length === 0
        spacing: 12
        MaterialIcon {
            Layout.alignment: Qt.AlignHCenter
            name: "checklist"
            size: 60
            color: AppPalette.blueLine
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: AppText.propertyHistoryEmpty
            color: AppPalette.ink
            font.pixelSize: 18
            font.weight: Font.Black
        }
        AppButton {
            objectName: "propertyHistoryStart"
            Layout.alignment: Qt.AlignHCenter
            enabled: root.propertyInspectionPage !== null
            iconName: "add"
            text: AppText.hubStartProperty
            onClicked: root.startInspection()
        }
    }

    // The records the cloud refused for good, each named with the reason.
    SharingProblemText {
        id: sharingProblem
        objectName: "sharingProblem"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 20
        visible: text !== ""
        text: history.sharingProblem
    }

    AppListView {
        id: list
        objectName: "propertyHistoryList"
        anchors.top: sharingProblem.visible ? sharingProblem.bottom : parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        visible: history.cards.length > 0
        spacing: 12
        clip: true
        boundsBehavior: Flickable.DragOverBounds
        model: history.cards
        delegate: PropertyHistoryCard {
            required property var modelData
            required property int index
            objectName: "propertyHistoryCard-" + index
            width: ListView.view.width
            card: modelData
            // Unqualified below: the delegate reaches the page state by its id (this Qt reads every word after "disable" as a category).
            building: history.busy
            onShareRequested: history.share(index)
            onPdfRequested: history.savePdf(index)
        }
    }

    PullToRefresh {
        flickable: list
        onRefreshRequested: history.load()
    }

    AppNoticeBar {
        id: notice
        objectName: "propertyHistoryNotice"
    }
}
