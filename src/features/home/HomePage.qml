import QtQuick
import QtQuick.Controls
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Home

// The signed-in shell, opened at a module. Wide windows get the sidebar frame, narrow ones the
// drawer frame; either shows the one stack of module pages, which outlives a change of frame, so
// the page open and what was typed on it stay. Leaving a page with unsaved input asks here.
Rectangle {
    id: root
    objectName: "homeShell"

    // The module to open.
    property int initialIndex: 0
    readonly property alias shellState: homeState
    readonly property bool wide: width >= 1080

    // Drawn antialiased, as the rounded fills are: the shell's first frame needs no pipeline of
    // its own for opaque fills, which a software renderer would build then.
    color: AppPalette.canvas
    antialiasing: true

    HomePageState {
        id: homeState
        initialIndex: root.initialIndex
    }

    BusyIndicator {
        objectName: "shellProgress"
        anchors.centerIn: parent
        visible: !homeState.ready
        running: visible
    }

    // The module page, which cross-fades when the module changes. The frame shown takes it into
    // its page area.
    StackView {
        id: modulePages
        objectName: "shellPageHost"
        anchors.fill: parent
        visible: parent !== root
        clip: true

        property string key

        // The new page is drawn opaque at once, under the page left, which fades out over it.
        // The page left fades as one picture: drawn once into a layer, each frame of the fade
        // blends that one picture, however many items the page holds (item by item, the renderer
        // batches a translucent page per item and keeps the buffers of the most batches it drew).
        replaceEnter: Transition {}
        replaceExit: Transition {
            SequentialAnimation {
                PropertyAction { property: "layer.enabled"; value: true }
                PropertyAction { property: "z"; value: 1 }
                NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 180; easing.type: Easing.OutCubic }
            }
        }

        function show() {
            if (!homeState.ready || (key === homeState.pageKey && depth > 0))
                return
            key = homeState.pageKey
            const page = root.pageFor(key)
            if (depth === 0) {
                push(page.url, page.properties, StackView.Immediate)
            } else {
                homeState.releaseOnceGone(currentItem, modulePages)
                replace(page.url, page.properties)
            }
        }

        Component.onCompleted: show()
        Connections {
            target: homeState
            function onPageChanged() { modulePages.show() }
            function onLevelChanged() { modulePages.show() }
        }
    }

    Loader {
        objectName: "shellFrame"
        anchors.fill: parent
        active: homeState.ready
        sourceComponent: root.wide ? wideFrame : narrowFrame
    }

    // A dashboard link to a module the level does not allow opened this shell at the level's
    // first module: it says why.
    AppNoticeBar {
        id: shellNotice
        objectName: "shellNotice"
        // It stands over the page's lower controls: a click there is for the control.
        dismissOnClick: false
    }
    Connections {
        target: homeState
        function onLevelChanged() {
            if (homeState.linkNotice !== "")
                shellNotice.show(homeState.linkNotice, 5000)
        }
    }

    // "Discard the unsaved inspection?" before a way out drops what was typed.
    LeaveQuestion {}

    // Unqualified below: the frame's loader makes its component in a context of its own, which
    // this Qt refuses for a bound component, so this file's components stay unbound and reach
    // its ids.
    // qmllint disable unqualified
    Component {
        id: wideFrame
        WideShell {
            shell: homeState
            pages: modulePages
        }
    }

    Component {
        id: narrowFrame
        NarrowShell {
            shell: homeState
            pages: modulePages
        }
    }
    // qmllint enable unqualified

    // A module's page and what it is made with. Pages are compiled when first opened, not with
    // the shell, so the shell's first frame pays for the page it shows alone; the pages that
    // need the shell's state take it as `shell`.
    function pageFor(key) {
        const shell = { shell: homeState }
        const pages = {
            "dashboard": ["ShellDashboardPage.qml", {}],
            "residents": ["../Residents/ResidentDirectoryPage.qml", {}],
            "buildings": ["ShellBuildingsPage.qml", shell],
            "inspections": ["../Inspections/InspectionsPage.qml", {}],
            "workorders": ["../WorkOrders/WorkOrdersPage.qml", {}],
            "maintenance-schedule": ["../Scheduling/MaintenanceSchedulePage.qml", {}],
            "front-desk": ["../FrontDesk/FrontDeskPage.qml", {}],
            "reports": ["ShellReportsPage.qml", shell],
            "parking-manager": ["ShellParkingPage.qml", shell],
            "settings": ["ShellSettingsPage.qml", {}],
            "resident-portal": ["../Residents/ResidentPortalPage.qml", {}],
            "module-10": ["../Inventory/InventoryCenterPage.qml", { inventoryType: "Cleaning Supplies" }],
            "module-11": ["../Inventory/InventoryCenterPage.qml", { inventoryType: "Maintenance Tools & Equipment" }],
            "module-12": ["ShellAmenitiesPage.qml", shell]
        }
        const page = pages[key] !== undefined ? pages[key] : pages["dashboard"]
        return { url: String(Qt.resolvedUrl(page[0])), properties: page[1] }
    }
}
