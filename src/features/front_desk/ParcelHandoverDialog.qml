import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.FrontDesk

// "Sign for parcel pickup": the handover of one parcel with a signature, ending in a signed
// receipt on the server. Made for one use: the page creates it with the parcel and drops it when
// it closes (which switches a started Topaz pad off).
AppDialog {
    id: root
    objectName: "handoverDialog"

    readonly property alias dialogState: handover

    // The handover ended: true once finalized, false after "Cancel".
    signal finished(bool finalized)

    function openWith(parcel) {
        handover.open(parcel)
        root.open()
    }

    closePolicy: Popup.NoAutoClose
    // Left without a handover (its CANCEL, or Escape or a press beside once something was typed,
    // chosen or drawn): the session is cancelled first, then the dialog closes itself.
    dismiss: () => handover.cancel()
    maxWidth: 700 + 48
    edge: 24
    height: Math.min(implicitHeight, (parent ? parent.height : 900) - 24)
    padding: 24
    errorItem: handoverErrorText
    topPadding: 12

    ParcelHandoverDialogState {
        id: handover
        onCloseRequested: (finalized) => {
            root.finished(finalized)
            root.close()
        }
    }

    header: Text {
        objectName: "handoverTitle"
        leftPadding: 24
        topPadding: 22
        text: AppText.hoTitle
        color: AppPalette.ink
        font.pixelSize: 20
        font.weight: Font.Black
    }

    content: ScrollView {
        id: scroller
        objectName: "handoverScroller"
        implicitWidth: 700
        implicitHeight: body.implicitHeight
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            id: body
            width: scroller.availableWidth
            spacing: 10

            DataText {
                objectName: "handoverParcelLines"
                Layout.fillWidth: true
                text: handover.carrierLine + "\n" + handover.apartmentLine
                color: AppPalette.ink
                font.pixelSize: 15
                font.weight: Font.Bold
                wrapMode: Text.Wrap
            }
            Text {
                objectName: "handoverCloudNote"
                Layout.fillWidth: true
                text: AppText.hoCloudNote
                color: AppPalette.slate
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
            HandoverCapturePanel {
                Layout.fillWidth: true
                visible: handover.stage === "capturing"
                handover: handover
            }
            HandoverReviewPanel {
                Layout.fillWidth: true
                visible: handover.hasSignaturePng
                handover: handover
            }
            DataText {
                id: handoverErrorText
                objectName: "handoverError"
                Layout.fillWidth: true
                visible: handover.error !== ""
                text: handover.error
                color: AppPalette.danger
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
            ProgressBar {
                objectName: "handoverProgress"
                Layout.fillWidth: true
                visible: handover.busy
                indeterminate: true
            }
            AppButton {
                objectName: "handoverRetry"
                visible: !handover.hasSession && !handover.busy
                kind: "outlined"
                dense: true
                iconName: "refresh"
                text: AppText.hoRetry
                onClicked: handover.retry()
            }
        }
    }

    footer: RowLayout {
        spacing: 8
        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
        }
        AppButton {
            objectName: "handoverCancel"
            kind: "text"
            text: AppText.cancelLabel
            enabled: !handover.busy
            onClicked: root.leave()
        }
        AppButton {
            objectName: "handoverReview"
            visible: handover.canReview
            kind: "outlined"
            text: AppText.hoReview
            enabled: !handover.busy
            onClicked: handover.review()
        }
        AppButton {
            objectName: "handoverConfirm"
            visible: handover.hasSignaturePng
            iconName: "verified"
            text: AppText.hoConfirm
            Layout.rightMargin: 16
            Layout.bottomMargin: 16
            enabled: handover.canConfirm
            onClicked: handover.confirm()
        }
        Item {
            visible: !handover.hasSignaturePng
            Layout.preferredWidth: 8
            Layout.preferredHeight: 1
        }
    }
}
