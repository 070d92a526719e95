pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvalinde.Ui
import Korvalinde.WorkOrders

// The service requests and work orders page: the list with its counters and filters, or, while a
// request is selected, that request's detail in the list's place. Opened by the shell (every
// request), over an apartment's profile (that apartment's requests) or embedded in the
// resident's own screen (residentMode). The analytics open over the page on its own stack.
Item {
    id: root
    objectName: "workOrdersPage"

    // One apartment's requests when set (a number), else (null) every request of the company.
    property var apartmentNumber: null
    property bool residentMode: false

    // "BACK TO APARTMENT": the opener closes the page.
    signal closeRequested()
    // Resident mode's "NEW SERVICE REQUEST": the embedding screen's own new-request action.
    signal newRequestRequested()

    readonly property alias pageState: page
    readonly property alias stack: stack

    WorkOrdersPageState {
        id: page
        apartmentNumber: root.apartmentNumber === null || root.apartmentNumber === undefined
                         ? "" : String(root.apartmentNumber)
        residentMode: root.residentMode
        onNotice: (text, ms) => notice.show(text, ms)
    }

    function newRequest() {
        if (root.residentMode) {
            root.newRequestRequested()
            return
        }
        editorDialogSlot.dialog().openNew()
    }

    StackView {
        id: stack
        objectName: "workOrdersStack"
        anchors.fill: parent
        initialItem: listOrDetail
    }

    Component {
        id: listOrDetail
        Item {
            WorkOrderListView {
                anchors.fill: parent
                visible: !page.detailOpen
                pageState: page
                onAnalyticsRequested: stack.push(analyticsPage)
                onNewRequested: root.newRequest()
                onEditRequested: (id) => editorDialogSlot.dialog().openEdit(id)
                onDeleteRequested: (id) => deleteDialogSlot.dialog().ask(id)
                onCloseRequested: root.closeRequested()
            }
            ComponentSlot {
                anchors.fill: parent
                active: page.detailOpen
                sourceComponent: Component {
                    WorkOrderDetailPage {
                        workOrder: page.selectedOrder
                        canChangeAssignee: !root.residentMode
                        onBack: page.closeRequestDetail()
                    }
                }
            }
        }
    }

    Component {
        id: analyticsPage
        ServiceRequestAnalyticsPage {}
    }

    DialogSlot {
        id: editorDialogSlot
        sourceComponent: Component {
            WorkOrderDialog {
                pageState: page
            }
        }
    }

    DialogSlot {
        id: deleteDialogSlot
        sourceComponent: Component {
            DeleteRequestDialog {
                pageState: page
                onConfirmed: (id) => page.remove(id)
            }
        }
    }

    AppNoticeBar {
        id: notice
        objectName: "workOrdersNotice"
        anchors.bottomMargin: page.apartmentNumber !== "" ? 88 : 24
    }
}
