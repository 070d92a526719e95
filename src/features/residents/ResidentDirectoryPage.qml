pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Residents

// The resident directory: the building's residents by apartment, their search, the spreadsheet
// import, the demo data and the cloud refresh. A resident opens its profile over the list; the
// list reloads when the profile closes.
Item {
    id: page
    objectName: "residentDirectoryPage"

    readonly property alias directoryState: directory
    // Opened over another page, or as the module a dashboard link opened: offer the way back.
    readonly property bool openedOver: StackView.view !== null && StackView.view.depth > 1
    readonly property bool canGoBack: openedOver || RootApp.shellFromDashboard

    ResidentDirectoryPageState {
        id: directory
        onNotice: (text, ms) => notice.show(text, ms)
    }

    Component.onCompleted: directory.start()

    function openResident(position) {
        stack.push(profilePage, { "resident": directory.residentAt(position) })
    }

    StackView {
        id: stack
        objectName: "residentDirectoryStack"
        anchors.fill: parent
        initialItem: directoryView
    }

    Component {
        id: directoryView
        ResidentDirectoryView {
            directory: page.directoryState
            canGoBack: page.canGoBack
            onResidentOpened: (position) => page.openResident(position)
            onBackRequested: {
                if (page.openedOver)
                    page.StackView.view.pop()
                else
                    RootApp.showShell(0)
            }
        }
    }

    Component {
        id: profilePage
        ResidentProfilePage {
            onCloseRequested: {
                stack.pop()
                directory.reload()
            }
        }
    }

    AppNoticeBar {
        id: notice
        objectName: "residentNotice"
        defaultDurationMs: 5000
    }
}
