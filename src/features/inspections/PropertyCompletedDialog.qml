import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Inspections

// "Inspection Completed": SAVE PDF, SHARE WITH STAFF or DONE; each closes the dialog first. A tap
// outside does not close it.
AppDialog {
    id: root
    objectName: "inspectionCompletedDialog"

    required property PropertyInspectionPageState pageState

    maxWidth: 560
    closePolicy: Popup.NoAutoClose
    padding: 24
    Material.accent: AppPalette.teal

    contentItem: ColumnLayout {
        spacing: 16
        RowLayout {
            spacing: 12
            MaterialIcon {
                name: "check_circle"
                size: 34
                color: AppPalette.teal
            }
            Text {
                objectName: "inspectionCompletedTitle"
                Layout.fillWidth: true
                text: AppText.piCompletedTitle
                color: AppPalette.ink
                font.pixelSize: 20
                font.weight: Font.Bold
            }
        }
        Text {
            Layout.fillWidth: true
            text: AppText.piCompletedText
            color: AppPalette.slate
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }
        Flow {
            Layout.fillWidth: true
            spacing: 8
            AppButton {
                objectName: "completedSavePdf"
                dense: true
                kind: "outlined"
                brand: AppPalette.steelBlue
                iconName: "picture_as_pdf"
                text: AppText.savePdfCaps
                enabled: !root.pageState.busy
                onClicked: {
                    root.close()
                    root.pageState.savePdf()
                }
            }
            AppButton {
                objectName: "completedShare"
                dense: true
                kind: "outlined"
                brand: AppPalette.steelBlue
                iconName: "share"
                text: AppText.piShare
                enabled: !root.pageState.busy
                onClicked: {
                    root.close()
                    root.pageState.share()
                }
            }
            AppButton {
                objectName: "completedDone"
                dense: true
                brand: AppPalette.teal
                iconName: "check"
                text: AppText.piDone
                onClicked: {
                    root.close()
                    root.pageState.done()
                }
            }
        }
    }
}
