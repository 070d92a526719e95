import QtQuick
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Settings

// The question before a member's access is suspended or restored; dismissing it is a no.
AppDialog {
    id: root
    objectName: "accessStatusDialog"

    property AccessManagementPageState cardState: null
    property string question
    property string yesText
    property bool answered: false

    function ask(title, text, yes) {
        root.title = title
        question = text
        yesText = yes
        answered = false
        open()
    }
    function answer(yes) {
        answered = true
        close()
        root.cardState.answerStatus(yes)
    }

    maxWidth: 420
    padding: 22
    onClosed: {
        if (!answered)
            root.cardState.answerStatus(false)
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 14
        Text {
            objectName: "accessStatusQuestion"
            Layout.fillWidth: true
            text: root.question
            color: AppPalette.ink
            font.pixelSize: 14
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Item { Layout.fillWidth: true }
            AppButton {
                objectName: "accessStatusNo"
                dense: true
                kind: "text"
                text: AppText.cancelLabel
                onClicked: root.answer(false)
            }
            AppButton {
                objectName: "accessStatusYes"
                dense: true
                text: root.yesText
                onClicked: root.answer(true)
            }
        }
    }
}
