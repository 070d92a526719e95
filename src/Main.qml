import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Korvalinde.App
import Korvalinde.Auth
import Korvalinde.Ui

ApplicationWindow {
    id: window
    objectName: "mainWindow"
    width: 1280
    height: 800
    minimumWidth: 360
    minimumHeight: 480
    visible: true
    title: "Korvalinde"
    // Controls take their formats and standard texts from the chosen language. (This Qt's linter
    // knows no type for a locale.)
    locale: Qt.locale(AppText.languageCode) // qmllint disable type
    // Also what the window system fills the window with until the first frame is drawn.
    color: AppPalette.canvas
    Material.theme: Material.Light
    Material.accent: AppPalette.brandBlue
    Material.primary: AppPalette.brandBlue

    // Closing the window asks first when a page or a dialog holds unsaved input; the window
    // closes after "discard".
    property bool closeAnswered: false
    onClosing: (close) => {
        if (closeAnswered || !LeaveGuard.wouldDropInput(null))
            return
        close.accepted = false
        LeaveGuard.leave(null, () => {
            window.closeAnswered = true
            Qt.callLater(window.close)
        })
    }

    // While a sign-in is checked, the shell's two pictures are drawn under the sign-in page, which
    // hides them behind its opaque background: a software renderer builds their pipeline and the
    // pictures are decoded then, at the sizes the shell shows them (its sidebar's logo, its
    // company card's tile), not in the shell's first frame. The shell's fills need no pipeline of
    // their own: they are drawn antialiased, as the sign-in page's are.
    Loader {
        id: shellLook
        anchors.centerIn: parent
        active: false
        sourceComponent: Item {
            width: 48
            height: 48
            clip: true

            Image {
                x: 8
                width: 40
                height: 20
                source: "image://picture/assets/branding/korvalinde_logo.png"
                sourceSize.width: 178
                sourceSize.height: 82
                fillMode: Image.PreserveAspectFit
                smooth: true
            }
            Image {
                y: 20
                width: 24
                height: 24
                source: "image://picture/assets/branding/korvalinde_app_icon.png"
                sourceSize.width: 36
                sourceSize.height: 36
                fillMode: Image.PreserveAspectFit
                smooth: true
            }
        }
    }

    // The boot screen is built once the event loop turns: a start whose gate decides at once
    // (local mode) goes straight to its page without building a screen nobody sees.
    property bool bootScreenDue: false
    Timer {
        interval: 0
        running: true
        onTriggered: window.bootScreenDue = true
    }

    Loader {
        id: screenLoader
        objectName: "screenLoader"
        anchors.fill: parent
        active: RootApp.screen !== "shell"
        sourceComponent: {
            switch (RootApp.screen) {
            case "setup": return setupPage
            case "signIn": return signInPage
            default: return window.bootScreenDue ? bootScreen : null
            }
        }
    }

    // The shell and its modules are compiled when the shell first opens, not with the sign-in
    // page.
    Loader {
        id: shellLoader
        objectName: "shellLoader"
        anchors.fill: parent
        // A shell built ahead lies under the sign-in page until the check is answered.
        z: ahead ? -1 : 0

        // The shell's files and its first page, compiled off this thread while a sign-in is
        // checked: the shell then opens on types that are ready.
        property var prepared: []
        // The shell is being built, or was built, for a local check that has not been answered.
        property bool ahead: false
        property bool aheadWanted: false

        function prepare() {
            if (prepared.length === 0)
                prepared = [Qt.createComponent(Qt.resolvedUrl("Home/HomePage.qml"), Component.Asynchronous),
                            Qt.createComponent(Qt.resolvedUrl("Home/ShellDashboardPage.qml"),
                                               Component.Asynchronous)]
            shellLook.active = true
            // A local sign-in's answer comes after a fixed pause and opens the shell on this
            // device's own records at the dashboard: the shell is made during the pause. A cloud
            // sign-in's shell depends on the membership it returns, so it waits.
            aheadWanted = !CloudStatus.cloudReady && item === null
        }

        // Once the frame that shows the check has been handed to the renderer: the page's busy
        // look is not held up.
        function buildAhead() {
            aheadWanted = false
            const page = screenLoader.item as SignInPage
            if (RootApp.screen !== "signIn" || item !== null || !page || !page.signIn.busy)
                return
            ahead = true
            setSource(Qt.resolvedUrl("Home/HomePage.qml"), { initialIndex: 0 })
        }

        // The check is over; a refused one leaves nothing of the shell.
        function checkEnded() {
            aheadWanted = false
            if (ahead && RootApp.screen !== "shell") {
                ahead = false
                source = ""
            }
        }

        function open() {
            if (RootApp.screen !== "shell")
                source = ""
            // The shell built ahead is at the dashboard, where a sign-in opens it.
            else if (!ahead || item === null || RootApp.shellModule !== 0)
                setSource(Qt.resolvedUrl("Home/HomePage.qml"), { initialIndex: RootApp.shellModule })
            ahead = false
            aheadWanted = false
            // Held no longer than needed: the shell trims the compiled pages it has left.
            prepared = []
            shellLook.active = false
        }

        Component.onCompleted: open()
        // A sign-in is being checked on the sign-in page.
        Connections {
            target: screenLoader.item
            ignoreUnknownSignals: true
            function onCheckStarted() { shellLoader.prepare() }
        }
        Connections {
            target: shellLoader.aheadWanted ? window : null
            function onAfterSynchronizing() { shellLoader.buildAhead() }
        }
        Connections {
            target: shellLoader.ahead ? (screenLoader.item as SignInPage)?.signIn ?? null : null
            // An accepted check opens the shell right after its busy state ends.
            function onBusyChanged() { checkEnd.restart() }
        }
        Timer {
            id: checkEnd
            interval: 0
            onTriggered: shellLoader.checkEnded()
        }
        Connections {
            target: RootApp
            function onScreenChanged() { shellLoader.open() }
            // A module page that leads to another module replaces the shell with a new one there.
            function onShellReopened() {
                shellLoader.source = ""
                shellLoader.open()
            }
        }
    }

    // Nothing of a shell built ahead takes a click, a wheel turn or a hover before it is opened.
    MouseArea {
        objectName: "shellAheadBlocker"
        anchors.fill: parent
        z: -0.5
        visible: shellLoader.ahead
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onWheel: (wheel) => { wheel.accepted = true }
    }

    Component {
        id: bootScreen
        BootScreen {}
    }

    Component {
        id: setupPage
        // Compiled when shown: most starts go to the sign-in page. A mode was chosen: the sign-in
        // page follows (the local administrator, or the new workspace).
        Loader {
            id: setupLoader
            source: Qt.resolvedUrl("Auth/CloudSetupPage.qml")
            Connections {
                target: setupLoader.item
                function onFinished() { RootApp.requestAuthGate() }
            }
        }
    }

    Component {
        id: signInPage
        SignInPage {
            // In cloud mode the authentication gate has opened the shell already.
            onSignedIn: if (RootApp.screen !== "shell") RootApp.showShell(0)
            // The set-up opened from here chose a mode: the gate decides afresh.
            onSetupFinished: RootApp.requestAuthGate()
        }
    }
}
