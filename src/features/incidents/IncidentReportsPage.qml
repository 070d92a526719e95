pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Incidents

// The incident reports of one apartment, newest first, reloaded when the organization's
// incidents change elsewhere. New reports are made in the form this page pushes; a report
// opens read-only in a dialog. The page closes itself with StackView.view.pop().
Page {
    id: root
    objectName: "incidentReportsPage"

    property string apartmentNumber
    readonly property alias pageState: reports

    IncidentReportsPageState {
        id: reports
        apartmentNumber: root.apartmentNumber
        onNotice: (text, ms) => notice.show(text, ms)
    }

    Component.onCompleted: reports.start()

    function newIncident() {
        const form = root.StackView.view.push(formComponent, { apartmentNumber: root.apartmentNumber })
        form.saved.connect((report) => {
            root.StackView.view.pop(root)
            reports.saveNew(report)
        })
        form.cancelled.connect(() => root.StackView.view.pop(root))
    }

    Component {
        id: formComponent
        IncidentReportFormPage {}
    }

    background: Rectangle { color: AppPalette.canvas }

    header: AppBar {
        title: reports.title
        backName: "incidentsBack"
        titleName: "incidentsBackTitle"
        onBack: root.StackView.view.pop()
        AppButton {
            objectName: "newIncidentButton"
            dense: true
            iconName: "add"
            text: AppText.incidentNewButton
            onClicked: root.newIncident()
        }
    }

    ScrollView {
        id: scroller
        objectName: "incidentsScroller"
        anchors.fill: parent
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            width: scroller.availableWidth
            spacing: 14

            Item { implicitHeight: 6 }

            Rectangle {
                objectName: "incidentsHeader"
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                implicitHeight: headerColumn.implicitHeight + 40
                radius: 22
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: AppPalette.rose }
                    GradientStop { position: 1; color: AppPalette.amber }
                }
                ColumnLayout {
                    id: headerColumn
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.margins: 22
                    spacing: 4
                    Text {
                        text: AppText.incidentManagement
                        color: AppPalette.alpha("white", 0.85)
                        font.pixelSize: 12
                        font.weight: Font.Black
                        font.letterSpacing: 1.2
                    }
                    DataText {
                        objectName: "incidentsApartmentLine"
                        text: reports.apartmentLine
                        color: "white"
                        font.pixelSize: 24
                        font.weight: Font.Black
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "incidentsCountLine"
                        text: reports.countLine
                        color: AppPalette.alpha("white", 0.9)
                        font.pixelSize: 14
                    }
                }
            }

            // The reports the cloud refused for good, each named with the reason.
            SharingProblemText {
                objectName: "sharingProblem"
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                visible: !reports.busy && text !== ""
                text: reports.sharingProblem
            }

            KitCard {
                objectName: "incidentsLoading"
                visible: reports.busy
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                implicitHeight: 96
                BusyIndicator {
                    anchors.centerIn: parent
                    running: reports.busy
                }
            }

            IncidentEmptyCard {
                objectName: "incidentsEmpty"
                visible: !reports.busy && reports.reports.length === 0
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                onCreateRequested: root.newIncident()
            }

            Repeater {
                model: reports.busy ? [] : reports.reports
                delegate: IncidentCard {
                    required property var modelData
                    required property int index
                    objectName: "incidentCard-" + index
                    Layout.fillWidth: true
                    Layout.leftMargin: 20
                    Layout.rightMargin: 20
                    report: modelData
                    onOpened: detailsSlot.dialog().openWith(reports.detailsAt(index))
                }
            }

            Item { implicitHeight: 24 }
        }
    }

    DialogSlot {
        id: detailsSlot
        sourceComponent: Component {
            IncidentDetailsDialog {
            }
        }
    }

    AppNoticeBar {
        id: notice
        objectName: "incidentsNotice"
    }
}
