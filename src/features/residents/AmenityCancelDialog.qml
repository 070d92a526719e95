import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui

// "Cancel reservation?": only "CANCEL RESERVATION" confirms; "KEEP", Escape or a tap outside
// answer no.
AppDialog {
    id: root
    objectName: "cancelReservationDialog"

    property string reservationId

    signal confirmed(string id)

    function ask(id) {
        reservationId = id
        open()
    }

    maxWidth: 420
    title: AppText.amCancelQuestion
    padding: 22

    contentItem: ColumnLayout {
        spacing: 16
        Text {
            Layout.fillWidth: true
            text: AppText.amCancelText
            color: AppPalette.ink
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Item { Layout.fillWidth: true }
            AppButton {
                objectName: "keepReservationButton"
                dense: true
                kind: "text"
                text: AppText.amKeep
                onClicked: root.close()
            }
            AppButton {
                objectName: "confirmCancelReservationButton"
                dense: true
                brand: AppPalette.danger
                text: AppText.amCancelReservationCaps
                onClicked: {
                    root.close()
                    root.confirmed(root.reservationId)
                }
            }
        }
    }
}
