import QtQuick
import QtQuick.Controls
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.FrontDesk

// The front desk parcel log: counters, status filters, search and the parcel rows, the receive
// dialog, and the handover, receipt and camera scanner dialogs.
Rectangle {
    id: page
    objectName: "frontDeskPage"

    readonly property alias pageState: desk
    readonly property bool narrow: width < 900

    color: AppPalette.canvas

    FrontDeskPageState {
        id: desk
        onNotice: (text) => notice.show(text, 4000)
        onScannerRequested: (camera) => scannerDialog.openWith({}, AppText.fdScannerPending + camera)
    }

    Component.onCompleted: desk.start()

    function openReceiveDialog() {
        receiveComponent.createObject(page)
    }

    Component {
        id: receiveComponent
        ReceiveParcelDialog {
            id: made
            Component.onCompleted: {
                desk.prepareReceiveDialog(made.dialogState) // qmllint disable unqualified
                made.open()
            }
            onLogged: desk.receive(made.dialogState) // qmllint disable unqualified
            onClosed: made.destroy()
        }
    }

    BusyIndicator {
        objectName: "frontDeskLoading"
        anchors.centerIn: parent
        visible: desk.loading
        running: visible
    }

    ListView {
        id: list
        objectName: "parcelList"
        anchors.fill: parent
        visible: !desk.loading
        model: desk.parcels
        spacing: 10
        clip: true
        reuseItems: true
        header: FrontDeskTop {
            width: list.width // qmllint disable unqualified
            narrow: page.narrow // qmllint disable unqualified
            desk: page.pageState // qmllint disable unqualified
            onReceiveRequested: page.openReceiveDialog() // qmllint disable unqualified
        }
        delegate: ParcelRow {
            x: page.narrow ? 16 : 24 // qmllint disable unqualified
            width: list.width - 2 * x // qmllint disable unqualified
            onPickUpRequested: (id) => page.openHandoverDialog(desk.parcelAt(id)) // qmllint disable unqualified
            onReceiptRequested: (id) => page.openReceiptDialog(id) // qmllint disable unqualified
        }
        footer: FrontDeskBottom {
            width: list.width // qmllint disable unqualified
            narrow: page.narrow // qmllint disable unqualified
            empty: desk.shownCount === 0 // qmllint disable unqualified
        }
    }

    PullToRefresh {
        objectName: "frontDeskPullToRefresh"
        flickable: list
        refreshing: desk.refreshing
        onRefreshRequested: desk.refresh()
    }

    function openHandoverDialog(parcel) {
        handoverComponent.createObject(page, { parcel: parcel })
    }

    Component {
        id: handoverComponent
        ParcelHandoverDialog {
            id: handover
            property var parcel: ({})
            Component.onCompleted: handover.openWith(handover.parcel)
            onFinished: (finalized) => desk.handoverClosed(finalized) // qmllint disable unqualified
            onClosed: handover.destroy()
        }
    }

    function openReceiptDialog(packageId) {
        receiptComponent.createObject(page, { packageId: packageId })
    }

    Component {
        id: receiptComponent
        ParcelReceiptDialog {
            id: receipt
            property string packageId
            Component.onCompleted: receipt.openFor(receipt.packageId)
            onClosed: receipt.destroy()
        }
    }

    ParcelPlaceholderDialog {
        id: scannerDialog
        objectName: "scannerDialog"
        title: AppText.fdCamera
        closePolicy: Popup.NoAutoClose
        onDismissed: desk.scannerClosed("")
    }

    AppNoticeBar {
        id: notice
        objectName: "frontDeskNotice"
    }
}
