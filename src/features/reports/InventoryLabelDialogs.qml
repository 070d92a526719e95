import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Reports

// The item editor's label text dialogs: the text read ("Scanned Label / Text"), no text read
// ("Text Scan") and typing the text ("Enter Label / Text"). Each tells the editor how it closed.
Item {
    id: root

    required property InventoryEditorDialogState form

    function showResult(text) {
        result.text = text
        result.used = false
        result.open()
    }
    function showSetup() {
        setup.manual = false
        setup.open()
    }
    function showManual(text) {
        manual.used = false
        manualField.text = text
        manual.open()
        manualField.forceActiveFocus()
    }

    AppDialog {
        id: result
        objectName: "inventoryOcrResult"
        property string text
        property bool used: false
        maxWidth: 680
        onClosed: root.form.closeOcrResult(used)
        header: InventoryDialogTitle { text: AppText.invScannedLabelTitle }
        // The ids inside make this assignment immediate; the dialog has no content item to defer to.
        contentItem: ScrollView { // qmllint disable deferred-property-id
            implicitWidth: 620
            implicitHeight: Math.min(360, resultText.implicitHeight)
            clip: true
            TextEdit {
                id: resultText
                objectName: "inventoryOcrResultText"
                width: 620
                text: result.text
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                color: AppPalette.ink
                font.pixelSize: 14
            }
        }
        footer: InventoryDialogButtons {
            AppButton {
                objectName: "inventoryOcrResultClose"
                kind: "text"
                dense: true
                text: AppText.closeCaps
                onClicked: result.close()
            }
            AppButton {
                objectName: "inventoryOcrUseInItem"
                dense: true
                iconName: "auto_fix_high"
                text: AppText.invUseInItemCaps
                onClicked: {
                    result.used = true
                    result.close()
                }
            }
        }
    }

    AppDialog {
        id: setup
        objectName: "inventoryOcrSetup"
        property bool manual: false
        maxWidth: 560
        onClosed: root.form.closeOcrSetup(manual)
        header: InventoryDialogTitle { text: AppText.invTextScanTitle }
        contentItem: Text {
            text: AppText.invTextScanBody
            color: AppPalette.slate
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }
        footer: InventoryDialogButtons {
            AppButton {
                objectName: "inventoryOcrSetupClose"
                kind: "text"
                dense: true
                text: AppText.closeCaps
                onClicked: setup.close()
            }
            AppButton {
                objectName: "inventoryOcrEnterManually"
                kind: "text"
                dense: true
                text: AppText.invEnterTextManuallyCaps
                onClicked: {
                    setup.manual = true
                    setup.close()
                }
            }
        }
    }

    AppDialog {
        id: manual
        objectName: "inventoryManualText"
        property bool used: false
        maxWidth: 680
        onClosed: root.form.closeManualText(used, manualField.text)
        header: InventoryDialogTitle { text: AppText.invEnterLabelTitle; iconName: "" }
        // The ids inside make this assignment immediate; the dialog has no content item to defer to.
        contentItem: AppTextArea { // qmllint disable deferred-property-id
            id: manualField
            objectName: "inventoryManualTextField"
            implicitWidth: 620
            label: AppText.invLabelTextLabel
            lines: Math.min(12, Math.max(5, lineCount))
        }
        footer: InventoryDialogButtons {
            AppButton {
                objectName: "inventoryManualTextCancel"
                kind: "text"
                dense: true
                text: AppText.cancelCaps
                onClicked: manual.leave()
            }
            AppButton {
                objectName: "inventoryManualTextUse"
                dense: true
                text: AppText.invUseTextCaps
                onClicked: {
                    manual.used = true
                    manual.close()
                }
            }
        }
    }
}
