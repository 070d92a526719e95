pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Residents
import Korvalinde.WorkOrders

// "My Service Requests": the signed-in resident's apartment's requests (the service requests
// page embedded in resident mode) and the resident's own new-request dialog. Without a matching
// resident record only the card saying so is shown, with a way back to the portal.
Item {
    id: root
    objectName: "residentServiceRequestsPage"

    // The embedded page's "BACK TO APARTMENT", or the back button under the no-match card.
    signal closeRequested()

    readonly property alias pageState: page

    ResidentServiceRequestsPageState {
        id: page
        onNotice: (text, durationMs) => notice.show(text, durationMs)
    }

    BusyIndicator {
        objectName: "ownRequestsLoading"
        anchors.centerIn: parent
        visible: page.busy
        running: visible
    }

    KitCard {
        objectName: "ownRequestsNoMatch"
        anchors.centerIn: parent
        visible: !page.busy && !page.matched
        width: Math.min(560, root.width - 48)
        implicitHeight: noMatchColumn.implicitHeight + 48
        ColumnLayout {
            id: noMatchColumn
            anchors.fill: parent
            anchors.margins: 24
            spacing: 16
            MaterialIcon {
                Layout.alignment: Qt.AlignHCenter
                name: "person_search"
                size: 40
                color: AppPalette.slate
            }
            Text {
                objectName: "ownRequestsNoMatchText"
                Layout.fillWidth: true
                text: AppText.ownRequestsNoMatch
                color: AppPalette.ink
                font.pixelSize: 15
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
            AppButton {
                objectName: "ownRequestsBack"
                Layout.alignment: Qt.AlignHCenter
                kind: "outlined"
                dense: true
                iconName: "arrow_back"
                text: AppText.ownRequestsBack
                onClicked: root.closeRequested()
            }
        }
    }

    Flickable {
        objectName: "ownRequestsList"
        anchors.fill: parent
        visible: !page.busy && page.matched
        contentWidth: width
        contentHeight: ownColumn.implicitHeight + 48
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: ownColumn
            x: 24
            y: 24
            width: parent.width - 48
            spacing: 18

            KitCard {
                objectName: "ownRequestsHeader"
                Layout.fillWidth: true
                implicitHeight: headerRow.implicitHeight + 40
                RowLayout {
                    id: headerRow
                    anchors.fill: parent
                    anchors.margins: 20
                    spacing: 16
                    AppPageHeader {
                        Layout.fillWidth: true
                        icon: "handyman"
                        title: AppText.ownRequestsTitle
                        subtitle: page.headerLine
                    }
                    AppButton {
                        objectName: "ownRequestsNew"
                        Layout.alignment: Qt.AlignVCenter
                        iconName: "add"
                        text: AppText.ownRequestsNewButton
                        onClicked: requestDialogSlot.dialog().begin()
                    }
                }
            }

            ComponentSlot {
                objectName: "ownRequestsEmbedded"
                Layout.fillWidth: true
                Layout.preferredHeight: 650
                active: page.matched
                sourceComponent: Component {
                    WorkOrdersPage {
                        apartmentNumber: page.apartmentNumber
                        residentMode: true
                        onNewRequestRequested: requestDialogSlot.dialog().begin()
                        onCloseRequested: root.closeRequested()
                    }
                }
            }
        }
    }

    DialogSlot {
        id: requestDialogSlot
        sourceComponent: Component {
            ResidentRequestDialog {
                onSubmitted: (form) => page.submitRequest(form)
            }
        }
    }

    AppNoticeBar {
        id: notice
        objectName: "ownRequestsNotice"
    }
}
