import QtQuick
import QtQuick.Controls
import Korvalinde.Residents

// The resident's home in the shell (module 9): notifications kept live, the way to the
// resident's own service requests (pushed over the portal on the page's own stack) and what a
// resident account reaches.
Item {
    id: root
    objectName: "residentPortalPage"

    readonly property alias portalState: portal
    readonly property alias stack: stack

    function openServiceRequests() {
        stack.push(ownRequestsPage)
    }

    ResidentPortalPageState {
        id: portal
        onNotice: (text, durationMs) => liveNotice.show(text, durationMs)
    }

    StackView {
        id: stack
        objectName: "residentPortalStack"
        anchors.fill: parent
        initialItem: PortalHome {
            pageState: portal
            onServiceRequestsRequested: root.openServiceRequests()
        }
    }

    Component {
        id: ownRequestsPage
        ResidentServiceRequestsPage {
            onCloseRequested: StackView.view.pop()
        }
    }

    PortalLiveNotice {
        id: liveNotice
        objectName: "portalLiveNotice"
    }
}
