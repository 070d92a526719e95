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
    // The receive dialog while it is open.
    property var receiveDialog: null

    color: AppPalette.canvas

    FrontDeskPageState {
        id: desk
        // While the receive dialog is open its camera scan speaks in the dialog: the page's bar
        // lies under the dialog's shade.
        onNotice: (text, ms) => page.receiveDialog ? page.receiveDialog.showNotice(text, ms) : notice.show(text, ms)
        onScannerRequested: (cameraName, cameraId) => page.openScanner(cameraId, cameraName)
    }

    Component.onCompleted: desk.start()

    function openReceiveDialog() {
        receiveComponent.createObject(page)
    }

    // A fresh scanner each time: it opens its camera and reader anew and lets them go on closing.
    function openScanner(cameraId, cameraName) {
        scannerComponent.createObject(page, { cameraId: cameraId, cameraName: cameraName })
    }

    // Unqualified below: the list's header and footer, made by this Qt's list view in a context
    // of their own, refuse bound components, so this file's components stay unbound and reach
    // its ids.
    // qmllint disable unqualified
    Component {
        id: scannerComponent
        LiveBarcodeScannerDialog {
            id: scanner
            onScanned: (code) => desk.scannerClosed(code)
            onDismissed: desk.scannerClosed("")
            Component.onCompleted: scanner.openFor(scanner.cameraId, scanner.cameraName)
            onClosed: scanner.destroy()
        }
    }

    Component {
        id: receiveComponent
        ReceiveParcelDialog {
            id: made
            Component.onCompleted: {
                desk.prepareReceiveDialog(made.dialogState)
                page.receiveDialog = made
                made.open()
            }
            // Logged, the dialog closes: what the save says goes on the page.
            onLogged: {
                page.receiveDialog = null
                desk.receive(made.dialogState)
            }
            onClosed: {
                page.receiveDialog = null
                made.destroy()
            }
        }
    }

    BusyIndicator {
        objectName: "frontDeskLoading"
        anchors.centerIn: parent
        visible: desk.busy
        running: visible
    }

    AppListView {
        id: list
        objectName: "parcelList"
        anchors.fill: parent
        visible: !desk.busy
        model: desk.parcels
        spacing: 10
        clip: true
        reuseItems: true
        header: FrontDeskTop {
            width: list.width
            narrow: page.narrow
            desk: page.pageState
            onReceiveRequested: page.openReceiveDialog()
        }
        delegate: ParcelRow {
            x: page.narrow ? 16 : 24
            width: list.width - 2 * x
            onPickUpRequested: (id) => page.openHandoverDialog(desk.parcelAt(id))
            onReceiptRequested: (id) => page.openReceiptDialog(id)
        }
        footer: FrontDeskBottom {
            width: list.width
            narrow: page.narrow
            empty: desk.shownCount === 0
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
            onFinished: (finalized) => desk.handoverClosed(finalized)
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
    // qmllint enable unqualified

    AppNoticeBar {
        id: notice
        objectName: "frontDeskNotice"
    }
}
