import QtQuick
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui

// "Archive task?": only "ARCHIVE" answers yes; closing it any other way answers no.
AppDialog {
    id: dialog
    objectName: "porterArchiveDialog"

    property string text
    property bool confirmed: false

    signal answered(bool archive)

    function ask(questionTitle, questionText) {
        title = questionTitle
        text = questionText
        confirmed = false
        open()
    }

    onClosed: answered(confirmed)

    contentItem: DataText {
        objectName: "porterArchiveText"
        text: dialog.text
        color: AppPalette.slate
        font.pixelSize: 14
        wrapMode: Text.Wrap
    }

    footer: RowLayout {
        spacing: 10
        Item { Layout.fillWidth: true }
        AppButton {
            objectName: "porterArchiveCancel"
            Layout.bottomMargin: 12
            dense: true
            kind: "text"
            text: AppText.cancelCaps
            onClicked: dialog.close()
        }
        AppButton {
            objectName: "porterArchiveConfirm"
            Layout.rightMargin: 16
            Layout.bottomMargin: 12
            dense: true
            kind: "text"
            text: AppText.plannerArchiveCaps
            onClicked: {
                dialog.confirmed = true
                dialog.close()
            }
        }
    }
}
