pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvalinde.Ui
import Korvalinde.Buildings

// The buildings and apartments module: the building's apartments by floor with totals, search
// and the unit type legend; a tap opens an apartment's profile, a long press its details.
// The profile and the screens it leads to open over the page; pages of other modules come from
// the shell through the components below, else a placeholder carrying the same arguments
// opens. A page opened here closes itself with StackView.view.pop().
Item {
    id: root
    objectName: "buildingsPage"

    // Asks the shell for the inspections module.
    signal backToInspections()

    // Set by the shell; each is made with the properties named beside it.
    property Component residentProfilePage: null    // resident (JSON map), residentId
    property Component workOrdersPage: null         // apartmentNumber, residentMode
    property Component incidentReportsPage: null    // apartmentNumber
    property Component inspectionHistoryPage: null  // apartmentNumber
    property Component newInspectionPage: null      // apartmentNumber, residentName, inspectionType
    // The inspections module's choice of kind: choose([apartmentNumber]) opens it, finished()
    // gives {apartment, type}, or null when it was dismissed.
    property Component inspectionPicker: null

    // What the open picker's answer starts, and the picker once made.
    property var pendingInspection: null
    property var picker: null

    readonly property alias pageState: buildings
    readonly property alias stack: stack

    BuildingsPageState {
        id: buildings
        onNotice: (text, ms) => notice.show(text, ms)
    }

    function openApartment(number) {
        stack.push(profileComponent, { apartmentNumber: number, residents: buildings.residentsOf(number) })
    }

    function editApartment(number) {
        const start = buildings.detailsOf(number)
        detailsDialogSlot.dialog().openFor(number, start.type, start.squareFootage)
    }

    function addApartment() {
        addDialogSlot.dialog().openFor(buildings.apartments)
    }

    // A profile's link: the shell's page when it gave one, else the placeholder.
    function openLink(component, kind, properties) {
        if (component) {
            const page = stack.push(component, properties)
            // A page that ends with a message (a saved inspection) leaves it on this page's bar.
            const closed = page ? page["closed"] : undefined
            if (closed !== undefined)
                closed.connect((saved, message) => { if (message) notice.show(message, 0) })
            return page
        }
        const placeholder = Object.assign({ kind: kind }, properties)
        if (properties.inspectionType !== undefined)
            placeholder.inspectionTypeShown = buildings.shownInspectionType(properties.inspectionType)
        return stack.push(linkPlaceholder, placeholder)
    }

    // A profile's START NEW INSPECTION: the kind is chosen in the shell's picker; without one the
    // placeholder opens with none.
    function startInspection(profilePage, number, residentName) {
        const start = (type) => {
            profilePage.inspectionOpen = true
            root.openLink(root.newInspectionPage, "newInspection",
                          { apartmentNumber: number, residentName: residentName, inspectionType: type })
        }
        if (!root.inspectionPicker) {
            start("")
            return
        }
        if (!root.picker) {
            root.picker = root.inspectionPicker.createObject(root)
            root.picker.finished.connect((result) => {
                const go = root.pendingInspection
                root.pendingInspection = null
                if (result && go)
                    go(result.type)
            })
        }
        root.pendingInspection = start
        root.picker.choose([number])
    }

    StackView {
        id: stack
        objectName: "buildingsStack"
        anchors.fill: parent
        initialItem: overview

        property int previousDepth: 1
        // The profile closed: the page reloads.
        onDepthChanged: {
            if (depth === 1 && previousDepth > 1)
                buildings.reload()
            previousDepth = depth
        }
    }

    Component {
        id: overview
        BuildingsOverview {
            pageState: buildings
            onAddRequested: root.addApartment()
            onApartmentOpened: (number) => root.openApartment(number)
            onApartmentEditRequested: (number) => root.editApartment(number)
            onBackToInspections: root.backToInspections()
        }
    }

    Component {
        id: profileComponent
        ApartmentProfilePage {
            id: profilePage
            onResidentOpened: (resident) => root.openLink(root.residentProfilePage, "resident",
                                                           { resident: resident, residentId: resident.id })
            onWorkOrdersOpened: (number) => root.openLink(root.workOrdersPage, "workOrders",
                                                          { apartmentNumber: number, residentMode: false })
            onIncidentReportsOpened: (number) => root.openLink(root.incidentReportsPage, "incidents",
                                                               { apartmentNumber: number })
            onInspectionHistoryOpened: (number) => root.openLink(root.inspectionHistoryPage, "history",
                                                                 { apartmentNumber: number })
            onInspectionRequested: (number, residentName) => root.startInspection(profilePage, number, residentName)
        }
    }

    Component {
        id: linkPlaceholder
        LinkPlaceholderPage {}
    }

    DialogSlot {
        id: detailsDialogSlot
        sourceComponent: Component {
            ApartmentDetailsDialog {
                types: buildings.unitTypes
                onSaved: (number, type, squareFootage) => buildings.saveDetails(number, type, squareFootage)
            }
        }
    }

    DialogSlot {
        id: addDialogSlot
        sourceComponent: Component {
            AddApartmentDialog {
                page: buildings
                types: buildings.unitTypes
                onFinished: (added) => { if (added) buildings.apartmentAdded() }
            }
        }
    }

    AppNoticeBar {
        id: notice
        dismissOnClick: false
        objectName: "buildingsNotice"
        // Above the bar at the bottom of the page.
        anchors.bottomMargin: 88
    }
}
