import QtQuick
import Korvalinde.WorkOrders

// The status pill of a request: teal when completed, blue in progress, orange otherwise.
WorkOrderTag {
    property string status
    text: WorkOrderLook.label(status)
    tone: WorkOrderLook.statusColor(status)
}
