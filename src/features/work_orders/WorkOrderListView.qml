import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.WorkOrders

// The list side of the page: header, counters, filters and one card per shown request, in a
// list that makes only the cards in view; a bar with "BACK TO APARTMENT" when the page is one
// apartment's.
Item {
    id: root

    required property WorkOrdersPageState pageState

    signal analyticsRequested()
    signal newRequested()
    signal editRequested(string id)
    signal deleteRequested(string id)
    signal closeRequested()

    readonly property bool hasApartment: pageState.apartmentNumber !== ""

    Rectangle {
        anchors.fill: parent
        color: AppPalette.canvas
    }

    BusyIndicator {
        objectName: "workOrdersProgress"
        anchors.centerIn: parent
        visible: root.pageState.busy
        running: visible
    }

    ColumnLayout {
        objectName: "workOrdersLoadFailed"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 460)
        visible: root.pageState.error !== ""
        spacing: 14
        DataText {
            objectName: "workOrdersLoadFailedText"
            Layout.fillWidth: true
            text: root.pageState.error
            color: AppPalette.ink
            font.pixelSize: 15
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
        AppButton {
            objectName: "workOrdersRetry"
            Layout.alignment: Qt.AlignHCenter
            kind: "outlined"
            iconName: "refresh"
            text: AppText.tryAgainCaps
            onClicked: root.pageState.reload()
        }
    }

    AppListView {
        id: list
        objectName: "workOrdersList"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: backBar.visible ? backBar.top : parent.bottom
        visible: !root.pageState.busy && root.pageState.error === ""
        clip: true
        spacing: 12
        model: root.pageState.orders
        bottomMargin: 24
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        // Unqualified below: the header, made by this Qt's list view in a context of its own,
        // refuses a bound component, so this file's components stay unbound and reach its ids.
        // qmllint disable unqualified
        header: WorkOrderListHeader {
            width: list.width
            pageState: root.pageState
            onAnalyticsRequested: root.analyticsRequested()
            onNewRequested: root.newRequested()
        }

        delegate: WorkOrderCard {
            required property int index
            required property string orderId
            required property string title
            required property string statusLabel
            required property color statusColor
            required property color priorityColor
            required property var meta
            required property string description

            x: 24
            width: list.width - 48
            objectName: "orderCard-" + orderId
            cardTitle: title
            badgeText: statusLabel
            badgeColor: statusColor
            accent: priorityColor
            metaItems: meta
            details: description
            onOpened: root.pageState.openRequest(orderId)
            onEditRequested: root.editRequested(orderId)
            onDeleteRequested: root.deleteRequested(orderId)
            menuEnabled: !root.pageState.residentMode
        }
        // qmllint enable unqualified
    }

    Rectangle {
        id: backBar
        objectName: "backToApartmentBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 72
        visible: root.hasApartment
        color: "white"
        border.width: 1
        border.color: AppPalette.line

        AppButton {
            objectName: "backToApartmentButton"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: 24
            anchors.rightMargin: 24
            iconName: "arrow_back"
            text: AppText.srBackToApartment
            onClicked: root.closeRequested()
        }
    }
}
