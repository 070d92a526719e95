pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvalinde.Ui
import Korvalinde.Inspections

// The Inspections module: the hub, with the pages it opens stacked over it. New inspections
// reload the hub when they were saved; the history pages whenever they close.
Item {
    id: root
    objectName: "inspectionsPage"

    readonly property alias hubState: hub
    readonly property alias stack: stack
    // The common-area inspection page, with its way to the history.
    property Component propertyInspectionPage: propertyInspectionComponent

    property bool reloadOnReturn: false
    // A page that takes a moment to build (the common-area inspection's areas and items) is
    // pushed once the ring over the hub has been drawn, so the click shows progress at once.
    property bool opening: false
    property var pendingOpen: null
    property int framesSinceOpening: 0

    InspectionsPageState {
        id: hub
        onApartmentsOffered: (apartments) => pickerSlot.dialog().choose(apartments)
        onNotice: (text, ms) => notice.show(text, ms)
    }

    StackView {
        id: stack
        objectName: "inspectionsStack"
        anchors.fill: parent
        initialItem: hubView

        // The hub's message belongs to the hub: a page opened over it starts without it.
        property int shownDepth: 1
        onDepthChanged: {
            if (depth > shownDepth)
                notice.hide()
            shownDepth = depth
            if (depth === 1 && root.reloadOnReturn) {
                root.reloadOnReturn = false
                hub.reload()
            }
        }
    }

    Component {
        id: hubView
        InspectionsHub {
            hubState: hub
            onApartmentInspectionRequested: hub.startApartmentInspection()
            onPropertyInspectionRequested: root.startPropertyInspection()
            onApartmentHistoryRequested: root.openHistory(completedComponent)
            onPropertyHistoryRequested: root.openHistory(propertyHistoryComponent)
            onScheduleRequested: scheduleDialogSlot.dialog().openFor(hub.scheduleEnabled, hub.scheduleDay, hub.scheduleReminder)
        }
    }

    function openHistory(component) {
        root.reloadOnReturn = true
        stack.push(component)
    }

    // Opens the page and reloads the hub when it closes with true.
    function openReloadingOnSave(component, properties) {
        const page = stack.push(component, properties)
        const closed = page ? page["closed"] : undefined
        if (closed !== undefined)
            closed.connect((saved, message) => {
                if (message)
                    notice.show(message, 0)
                if (saved)
                    hub.reload()
            })
        return page
    }

    function startPropertyInspection() {
        if (root.propertyInspectionPage)
            root.openAfterRing(() => root.openReloadingOnSave(root.propertyInspectionPage, {}))
    }

    // Shows the ring, then runs open once a frame holding it has been drawn (or shortly, where
    // the window draws nothing).
    function openAfterRing(open) {
        if (root.opening)
            return
        root.pendingOpen = open
        root.framesSinceOpening = 0
        root.opening = true
        ringDrawn.restart()
    }
    function finishOpening() {
        if (!root.opening)
            return
        ringDrawn.stop()
        const open = root.pendingOpen
        root.pendingOpen = null
        open()
        root.opening = false
    }
    Connections {
        target: root.Window.window
        enabled: root.opening
        // The first frame may have been begun before the ring was there: the second holds it.
        function onFrameSwapped() {
            root.framesSinceOpening += 1
            if (root.framesSinceOpening >= 2)
                root.finishOpening()
        }
    }
    Timer {
        id: ringDrawn
        interval: 250
        onTriggered: root.finishOpening()
    }

    function startApartmentInspection(apartment, type) {
        root.openReloadingOnSave(newInspectionComponent, {
            apartmentNumber: apartment,
            residentName: hub.residentNameFor(apartment),
            inspectionType: type
        })
    }

    DialogSlot {
        id: pickerSlot
        sourceComponent: Component {
            ApartmentInspectionPicker {
                onFinished: (result) => { if (result) root.startApartmentInspection(result.apartment, result.type) }
            }
        }
    }

    DialogSlot {
        id: scheduleDialogSlot
        sourceComponent: Component {
            ScheduleDialog {
                hubState: hub
            }
        }
    }

    BusyIndicator {
        objectName: "inspectionsOpening"
        anchors.centerIn: parent
        z: 5
        running: root.opening
        visible: root.opening
    }

    AppNoticeBar {
        id: notice
        objectName: "inspectionsNotice"
        z: 10
    }

    Component {
        id: newInspectionComponent
        NewInspectionPage {}
    }
    Component {
        id: completedComponent
        CompletedInspectionsPage {}
    }
    Component {
        id: propertyHistoryComponent
        PropertyInspectionHistoryPage {
            propertyInspectionPage: root.propertyInspectionPage
        }
    }
    Component {
        id: propertyInspectionComponent
        PropertyInspectionPage {
            historyPage: propertyHistoryComponent
        }
    }
}
