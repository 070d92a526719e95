import QtQuick
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Inventory

// "Delete inventory item?": only "DELETE" answers yes; "CANCEL", Escape and a press beside it
// delete nothing.
AppDialog {
    id: dialog
    objectName: "inventoryDeleteDialog"

    required property InventoryCenterPageState pageState
    property string itemId
    property string question

    signal confirmed(string id)

    function ask(id) {
        itemId = id
        question = pageState.deleteQuestion(id)
        open()
    }

    title: AppText.invDeleteTitle

    contentItem: DataText {
        objectName: "inventoryDeleteQuestion"
        text: dialog.question
        color: AppPalette.slate
        font.pixelSize: 15
        wrapMode: Text.Wrap
    }

    footer: Item {
        implicitHeight: buttons.implicitHeight + 16
        RowLayout {
            id: buttons
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.top: parent.top
            spacing: 8
        AppButton {
            objectName: "inventoryDeleteCancel"
            kind: "text"
            dense: true
            text: AppText.cancelCaps
            onClicked: dialog.close()
        }
        AppButton {
            objectName: "inventoryDeleteConfirm"
            kind: "text"
            dense: true
            brand: AppPalette.danger
            text: AppText.deleteCaps
            onClicked: {
                dialog.close()
                dialog.confirmed(dialog.itemId)
            }
        }
        }
    }
}
