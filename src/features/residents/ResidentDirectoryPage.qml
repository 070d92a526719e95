pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvalinde.Ui
import Korvalinde.Residents

// The resident directory: the building's residents by apartment, their search, the spreadsheet
// import, the demo data and the cloud refresh. A resident opens its profile over the list; the
// list reloads when the profile closes.
Item {
    id: page
    objectName: "residentDirectoryPage"

    readonly property alias directoryState: directory
    // Opened over another page (not as the shell's module): offer the way back.
    readonly property bool canGoBack: StackView.view !== null && StackView.view.depth > 1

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
            onBackRequested: page.StackView.view.pop()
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
