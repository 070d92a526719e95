pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.Ui
import Korvalinde.App
import Korvalinde.Auth

// Where a user signs in. The registration and the cloud set-up open on top of it and come back
// to it with its inputs unchanged. `signedIn`: the shell takes over; `setupFinished`: a mode
// was chosen on the set-up page, so the authentication gate decides afresh.
FocusScope {
    id: page

    signal signedIn()
    signal setupFinished()
    // A sign-in is being checked: what follows it can be prepared meanwhile. Said once the check
    // has started (a local check's pause runs from there), not before it.
    signal checkStarted()

    readonly property alias signIn: pageState
    readonly property alias stack: stack

    objectName: "signInPage"
    // After every child: the notice bar is there to show what the page opens with.
    Component.onCompleted: pageState.opened()

    SignInPageState {
        id: pageState
        onSignedIn: page.signedIn()
        onBusyChanged: if (busy) checkAnnouncement.restart()
        onNotice: (text, ms) => noticeBar.show(text, ms)
        Component.onCompleted: presetError(RootApp.signInError)
    }

    // The check's own start (its pause, its key derivation) comes first; this turn is the next one.
    Timer {
        id: checkAnnouncement
        interval: 0
        onTriggered: if (pageState.busy) page.checkStarted()
    }

    StackView {
        id: stack
        anchors.fill: parent
        initialItem: signInScreen
    }

    Component {
        id: signInScreen

        Item {
            GradientPanel {
                anchors.fill: parent
            }

            Flickable {
                id: flick
                anchors.fill: parent
                contentWidth: width
                contentHeight: Math.max(height, card.height + 48)
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}

                Rectangle {
                    id: card
                    readonly property bool sideBySide: width >= 760
                    // The height the card is centred for: its height while no error shows. An
                    // error then grows the card downwards instead of moving the fields being typed.
                    property real restingHeight: 0
                    readonly property real laidOutHeight: halves.implicitHeight

                    onLaidOutHeightChanged: if (!form.showsError) restingHeight = laidOutHeight
                    Component.onCompleted: restingHeight = laidOutHeight

                    width: Math.min(1040, flick.width - 48)
                    height: halves.implicitHeight
                    x: (flick.width - width) / 2
                    y: Math.max(24, (flick.height - restingHeight) / 2)
                    radius: 18
                    color: "white"
                    border.width: 1
                    border.color: AppPalette.line

                    GridLayout {
                        id: halves
                        width: parent.width
                        columns: card.sideBySide ? 2 : 1
                        columnSpacing: 0
                        rowSpacing: 0

                        SignInBrandPanel {
                            Layout.preferredWidth: card.sideBySide ? card.width / 2 : card.width
                            Layout.fillHeight: true
                            sideBySide: card.sideBySide
                            cornerRadius: card.radius
                        }
                        SignInForm {
                            id: form
                            Layout.preferredWidth: card.sideBySide ? card.width / 2 : card.width
                            Layout.fillHeight: true
                            signIn: pageState
                            onRegistrationRequested: page.openRegistration()
                            onSetupRequested: page.openSetup()
                        }
                    }
                }
            }
        }
    }

    // The registration and the set-up are compiled when first opened, not with the sign-in page.
    function openRegistration() {
        const registration = stack.push(Qt.resolvedUrl("RegistrationPage.qml"))
        registration.finished.connect(() => stack.pop())
        registration.notice.connect((text, durationMs) => noticeBar.show(text, durationMs))
    }

    function openSetup() {
        const setup = stack.push(Qt.resolvedUrl("CloudSetupPage.qml"), { canGoBack: true })
        setup.backRequested.connect(() => stack.pop())
        setup.finished.connect(() => {
            stack.pop()
            page.setupFinished()
        })
    }

    // Not `notice`: inside the registration page that name is the page's own signal.
    AppNoticeBar {
        id: noticeBar
        objectName: "noticeBar"
        textObjectName: "noticeText"
    }
}
