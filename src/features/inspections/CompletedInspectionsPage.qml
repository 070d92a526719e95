pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Inspections

// Every apartment's saved inspections, newest first, as compact rows; a row opens the detail on
// the same stack. Read each time the page is made; no deletion here.
Page {
    id: root
    objectName: "completedInspectionsPage"

    readonly property alias completed: completed

    CompletedInspectionsState { id: completed }

    background: Rectangle { color: AppPalette.canvas }

    header: AppBar {
        backName: "savedInspectionBack"
        titleName: "savedInspectionTitle"
        title: AppText.completedInspectionsTitle
        onBack: root.StackView.view.pop()
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: completed.busy
        running: visible
    }

    Text {
        objectName: "completedEmpty"
        anchors.centerIn: parent
        visible: !completed.busy && completed.cards.length === 0
        text: AppText.completedInspectionsEmpty
        color: AppPalette.ink
        font.pixelSize: 18
        font.weight: Font.Bold
    }

    // The inspections the cloud refused for good, each named with the reason.
    SharingProblemText {
        id: sharingProblem
        objectName: "completedSharingProblem"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 20
        visible: !completed.busy && text !== ""
        text: completed.sharingProblem
    }

    AppListView {
        objectName: "completedList"
        anchors.top: sharingProblem.visible ? sharingProblem.bottom : parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        visible: !completed.busy
        spacing: 10
        clip: true
        model: completed.cards
        delegate: KitCard {
            id: row
            required property var modelData
            required property int index
            objectName: "completedRow-" + index
            width: ListView.view.width
            implicitHeight: rowLayout.implicitHeight + 28
            radius: 14

            TapHandler {
                onTapped: root.StackView.view.push(detailComponent, { record: row.modelData.record })
            }

            RowLayout {
                id: rowLayout
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                anchors.margins: 16
                spacing: 14
                IconTile { icon: "check"; accent: AppPalette.teal }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    DataText {
                        Layout.fillWidth: true
                        text: row.modelData.title
                        color: AppPalette.ink
                        font.pixelSize: 15
                        font.weight: Font.Bold
                        elide: Text.ElideRight
                    }
                    DataText {
                        Layout.fillWidth: true
                        text: row.modelData.subtitle + "\n" + row.modelData.counts
                        color: AppPalette.slate
                        font.pixelSize: 13
                    }
                }
                HistoryChip {
                    text: AppText.completedInspectionChip
                    colour: AppPalette.doneGreen
                    color: AppPalette.doneFill
                }
            }
        }
    }

    Component {
        id: detailComponent
        InspectionDetailPage {}
    }
}
