import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui

// "Inspection not complete": answered(true) for SAVE ANYWAY; CONTINUE INSPECTION, Escape or a
// tap outside answer false.
AppDialog {
    id: root
    objectName: "incompleteInspectionDialog"

    property string text
    property bool saveAnyway: false

    signal answered(bool saveAnyway)

    function ask(message) {
        text = message
        saveAnyway = false
        open()
    }

    maxWidth: 460
    title: AppText.inspectionNotCompleteTitle
    padding: 22
    Material.accent: AppPalette.steelBlue
    onClosed: root.answered(root.saveAnyway)

    contentItem: ColumnLayout {
        spacing: 16
        DataText {
            objectName: "incompleteInspectionText"
            Layout.fillWidth: true
            text: root.text
            color: AppPalette.ink
            font.pixelSize: 15
            wrapMode: Text.Wrap
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Item { Layout.fillWidth: true }
            AppButton {
                objectName: "continueInspection"
                dense: true
                kind: "text"
                brand: AppPalette.steelBlue
                text: AppText.inspectionContinue
                onClicked: root.close()
            }
            AppButton {
                objectName: "saveAnyway"
                dense: true
                brand: AppPalette.steelBlue
                text: AppText.inspectionSaveAnyway
                onClicked: {
                    root.saveAnyway = true
                    root.close()
                }
            }
        }
    }
}
