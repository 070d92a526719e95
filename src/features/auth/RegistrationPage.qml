pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Auth

// Company account registration, opened on top of the sign-in page. `finished`: the page closes
// (back, or a registration that went through); `notice`: a message for the page below.
FocusScope {
    id: page

    signal finished()
    signal notice(string text, int durationMs)

    readonly property alias registration: pageState

    objectName: "registrationPage"

    // Back to the sign-in page, asking first when that drops what was typed.
    function leave() {
        LeaveGuard.leave(pageState, () => page.finished())
    }

    // The leave guard's question, while this page is shown before any shell.
    LeaveQuestion {}

    RegistrationPageState {
        id: pageState
        onAccountCreated: checkEmailDialogSlot.dialog().open()
        onNotice: (text, ms) => page.notice(text, ms)
        onFinished: page.finished()
    }

    Rectangle {
        anchors.fill: parent
        color: AppPalette.canvas
    }

    AppBar {
        id: bar
        width: parent.width
        height: 56
        backName: "registrationBackButton"
        titleName: "registrationTitle"
        title: AppText.regTitle
        titleSize: 20
        titleWeight: Font.ExtraBold
        leadingMargin: 4
        trailingMargin: 0
        onBack: page.leave()
    }

    Flickable {
        id: flick
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        contentWidth: width
        contentHeight: Math.max(height, card.height + 48)
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Rectangle {
            id: card
            width: Math.min(720, flick.width - 48)
            height: form.implicitHeight + 2 * 28
            x: (flick.width - width) / 2
            y: Math.max(24, (flick.contentHeight - height) / 2)
            radius: 18
            color: "white"
            border.width: 1
            border.color: AppPalette.line

            RegistrationForm {
                id: form
                anchors.fill: parent
                anchors.margins: 28
                registration: pageState
                onBackRequested: page.leave()
            }
        }
    }

    DialogSlot {
        id: checkEmailDialogSlot
        sourceComponent: Component {
            AuthDialog {
                id: checkEmailDialog
                objectName: "checkEmailDialog"
                iconName: "mark_email_read"
                iconColor: AppPalette.brandBlue
                heading: AppText.regCheckEmailTitle
                message: AppText.regCheckEmailText
                buttonText: AppText.authBackToSignIn
                onClosed: pageState.confirmationDialogClosed()
            }
        }
    }
}
