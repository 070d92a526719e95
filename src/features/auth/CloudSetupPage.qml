pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material.impl
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Auth

// The first-time choice between the company cloud workspace and local mode. `finished` means a
// mode was chosen: the authentication gate takes over. Opened from the sign-in page
// (`canGoBack`), BACK TO SIGN IN or Escape returns there with nothing chosen.
FocusScope {
    id: page

    signal finished()
    signal backRequested()

    property bool canGoBack: false

    readonly property alias setup: pageState

    objectName: "cloudSetupPage"

    // Escape reaches the page from its fields; while a test runs the page stays, as its buttons do.
    Keys.onEscapePressed: (event) => {
        event.accepted = page.canGoBack
        if (page.canGoBack && !pageState.busy)
            page.backRequested()
    }

    CloudSetupPageState {
        id: pageState
        onFocusReleased: page.forceActiveFocus()
        onFieldPasted: (field) => {
            const input = field === CloudSetupPageState.Url ? form.urlField : form.keyField
            input.forceActiveFocus()
            input.cursorPosition = input.text.length
        }
        onCloudConnected: connectedDialogSlot.dialog().open()
        onFinished: page.finished()
    }

    GradientPanel {
        anchors.fill: parent
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, panel.height + 48)
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        // The raised look: a shadow under the panel.
        Rectangle {
            x: panel.x
            y: panel.y
            width: panel.width
            height: panel.height
            radius: panel.radius
            color: "white"
            layer.enabled: true
            layer.effect: ElevationEffect { elevation: 6 }
        }

        Rectangle {
            id: panel
            readonly property bool sideBySide: width >= 820

            width: Math.min(1080, flick.width - 48)
            height: halves.implicitHeight
            x: (flick.width - width) / 2
            y: Math.max(24, (flick.contentHeight - height) / 2)
            radius: 22
            color: "white"

            GridLayout {
                id: halves
                width: parent.width
                columns: panel.sideBySide ? 2 : 1
                columnSpacing: 0
                rowSpacing: 0

                CloudSetupIntro {
                    Layout.preferredWidth: panel.sideBySide ? panel.width / 2 : panel.width
                    Layout.fillHeight: true
                    sideBySide: panel.sideBySide
                    cornerRadius: panel.radius
                }
                CloudSetupForm {
                    id: form
                    Layout.preferredWidth: panel.sideBySide ? panel.width / 2 : panel.width
                    Layout.fillHeight: true
                    setup: pageState
                    canGoBack: page.canGoBack
                    onBackRequested: page.backRequested()
                }
            }
        }
    }

    DialogSlot {
        id: connectedDialogSlot
        sourceComponent: Component {
            AuthDialog {
                id: connectedDialog
                objectName: "connectedDialog"
                iconName: "cloud_done"
                iconColor: AppPalette.teal
                heading: AppText.setupConnectedTitle
                message: AppText.setupConnectedText
                buttonText: AppText.continueCaps
                onClosed: pageState.connectedDialogClosed()
            }
        }
    }

    // The page opens ready for typing the address, once it is in place.
    Timer {
        running: true
        interval: 0
        onTriggered: form.urlField.forceActiveFocus()
    }
}
