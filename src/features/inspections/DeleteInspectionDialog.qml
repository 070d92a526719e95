import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui

// Asks before a saved inspection is deleted; answers with the record's identifier on DELETE.
AppDialog {
    id: root
    objectName: "deleteInspectionDialog"

    property string recordId

    signal confirmed(string recordId)

    function ask(id) {
        recordId = id
        open()
    }

    maxWidth: 440
    title: AppText.savedInspectionDeleteTitle
    padding: 22

    contentItem: ColumnLayout {
        spacing: 16

        Text {
            Layout.fillWidth: true
            text: AppText.savedInspectionDeleteText
            color: AppPalette.slate
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Item { Layout.fillWidth: true }
            AppButton {
                objectName: "deleteInspectionCancel"
                dense: true
                kind: "text"
                text: AppText.cancelCaps
                onClicked: root.reject()
            }
            AppButton {
                objectName: "deleteInspectionConfirm"
                dense: true
                brand: AppPalette.rose
                text: AppText.deleteCaps
                onClicked: {
                    root.accept()
                    root.confirmed(root.recordId)
                }
            }
        }
    }
}
