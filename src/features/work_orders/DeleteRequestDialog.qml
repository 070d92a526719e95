import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.WorkOrders

// "Delete Service Request?": only "DELETE" answers yes; "CANCEL", Escape and a tap outside
// change nothing.
Popup {
    id: dialog
    objectName: "deleteRequestDialog"

    required property WorkOrdersPageState pageState
    property string requestId
    property string question

    signal confirmed(string id)

    function ask(id) {
        requestId = id
        question = pageState.deleteQuestion(id)
        visible = true
    }

    parent: Overlay.overlay
    modal: true
    dim: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    anchors.centerIn: parent
    width: parent ? Math.min(460, parent.width - 48) : 420
    padding: 24

    background: Rectangle {
        radius: 20
        color: "white"
        border.width: 1
        border.color: AppPalette.line
    }

    contentItem: ColumnLayout {
        spacing: 14
        Text {
            Layout.fillWidth: true
            text: AppText.srDeleteTitle
            color: AppPalette.ink
            font.pixelSize: 20
            font.weight: Font.Black
            wrapMode: Text.Wrap
        }
        DataText {
            objectName: "deleteQuestion"
            Layout.fillWidth: true
            text: dialog.question
            color: AppPalette.slate
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 10
            AppButton {
                objectName: "deleteCancel"
                dense: true
                kind: "text"
                text: AppText.cancelCaps
                onClicked: dialog.close()
            }
            AppButton {
                objectName: "deleteConfirm"
                dense: true
                brand: WorkOrderLook.deleteRed
                text: AppText.deleteCaps
                onClicked: {
                    dialog.close()
                    dialog.confirmed(dialog.requestId)
                }
            }
        }
    }
}
