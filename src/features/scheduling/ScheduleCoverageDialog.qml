import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui

// "Create 24-hour Concierge Coverage?": only "CREATE COVERAGE" answers yes.
AppDialog {
    id: dialog
    objectName: "scheduleCoverageDialog"

    signal confirmed()

    maxWidth: 520
    title: AppText.schedCoverageTitle

    contentItem: Text {
        objectName: "scheduleCoverageText"
        text: AppText.schedCoverageText
        color: AppPalette.slate
        font.pixelSize: 14
        wrapMode: Text.Wrap
    }

    footer: RowLayout {
        spacing: 10
        Item { Layout.fillWidth: true }
        AppButton {
            objectName: "scheduleCoverageCancel"
            Layout.bottomMargin: 12
            dense: true
            kind: "text"
            text: AppText.cancelCaps
            onClicked: dialog.close()
        }
        AppButton {
            objectName: "scheduleCoverageConfirm"
            Layout.rightMargin: 16
            Layout.bottomMargin: 12
            dense: true
            kind: "text"
            text: AppText.schedCoverageConfirm
            onClicked: {
                dialog.close()
                dialog.confirmed()
            }
        }
    }
}
