import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.FrontDesk

// "Receive Parcel": builds one parcel for the front desk. The barcode field keeps the keyboard
// focus for a keyboard-wedge scanner: Enter keeps the code, selected, so the next scan replaces
// it. Made for one use: the page creates it, opens it and drops it when it closes.
AppDialog {
    id: root
    objectName: "receiveParcelDialog"

    readonly property alias dialogState: form
    property bool focusPending: false

    // The page saves the parcel of dialogState.
    signal logged()

    function focusBarcode() {
        fields.barcodeField.forceActiveFocus()
        fields.barcodeField.selectAll()
    }
    // Once the next frame is drawn, while the dialog is shown.
    function focusBarcodeAfterFrame() {
        root.focusPending = true
        if (fields.Window.window)
            fields.Window.window.update()
    }

    closePolicy: Popup.NoAutoClose
    maxWidth: 650 + 48
    edge: 24
    height: Math.min(implicitHeight, (parent ? parent.height : 800) - 24)
    padding: 24
    topPadding: 12

    onOpened: {
        root.focusBarcode()
        root.focusBarcodeAfterFrame()
    }
    onClosed: form.close()

    // A message for the user while the dialog covers the page.
    function showNotice(text, ms) {
        dialogNotice.show(text, ms)
    }

    ReceiveParcelDialogState {
        id: form
        onFocusRequested: root.focusBarcodeAfterFrame()
        onNotice: (text, ms) => dialogNotice.show(text, ms)
    }

    Connections {
        target: fields.Window.window
        enabled: root.focusPending
        function onFrameSwapped() {
            root.focusPending = false
            if (root.opened)
                root.focusBarcode()
        }
    }

    header: RowLayout {
        spacing: 10
        MaterialIcon {
            Layout.leftMargin: 24
            Layout.topMargin: 22
            name: "inventory_2"
            size: 26
            color: AppPalette.brandBlue
        }
        Text {
            objectName: "receiveParcelTitle"
            Layout.fillWidth: true
            Layout.topMargin: 22
            text: AppText.fdReceiveTitle
            color: AppPalette.ink
            font.pixelSize: 20
            font.weight: Font.Black
        }
    }

    // Its own children join the content item: given as `content`, the content item would be
    // bound in only after they were placed. The ids inside make this assignment immediate.
    contentItem: ScrollView { // qmllint disable deferred-property-id
        id: scroller
        objectName: "receiveParcelScroller"
        implicitWidth: 650
        implicitHeight: fields.implicitHeight
        contentWidth: availableWidth
        clip: true

        ReceiveParcelFields {
            id: fields
            width: scroller.availableWidth
            form: root.dialogState
        }
    }

    footer: DialogButtonBox {
        padding: 16
        AppButton {
            objectName: "receiveCancelButton"
            kind: "text"
            text: AppText.cancelCaps
            onClicked: root.leave()
        }
        AppButton {
            objectName: "logParcelButton"
            iconName: "save"
            text: AppText.fdLogParcel
            onClicked: {
                if (form.submit()) {
                    root.logged()
                    root.close()
                }
            }
        }
    }

    AppNoticeBar {
        id: dialogNotice
        objectName: "receiveNotice"
        parent: root.contentItem
    }
}
