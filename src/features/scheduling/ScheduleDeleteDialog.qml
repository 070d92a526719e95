import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui

// "Delete schedule?": only "DELETE" answers yes.
AppDialog {
    id: dialog
    objectName: "scheduleDeleteDialog"

    property string entryId

    signal confirmed(string entryId)

    function ask(id) {
        entryId = id
        open()
    }

    title: AppText.schedDeleteTitle

    contentItem: Text {
        text: AppText.schedDeleteText
        color: AppPalette.slate
        font.pixelSize: 14
        wrapMode: Text.Wrap
    }

    footer: RowLayout {
        spacing: 10
        Item { Layout.fillWidth: true }
        AppButton {
            objectName: "scheduleDeleteCancel"
            dense: true
            kind: "text"
            text: AppText.cancelCaps
            onClicked: dialog.close()
        }
        AppButton {
            objectName: "scheduleDeleteConfirm"
            Layout.rightMargin: 16
            Layout.bottomMargin: 12
            dense: true
            kind: "text"
            brand: AppPalette.emergencyRed
            text: AppText.deleteCaps
            onClicked: {
                dialog.close()
                dialog.confirmed(dialog.entryId)
            }
        }
    }
}
