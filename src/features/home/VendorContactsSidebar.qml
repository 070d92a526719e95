pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Home

// The company's outside vendors with one contact number each, live from the cloud: the header
// with the add and show / hide controls and, when expanded, the list. Managers add, edit and
// remove vendors. The first load runs when the panel is first shown.
Item {
    id: root
    objectName: "vendorContactsSidebar"

    // Offers adding, editing and removing vendors.
    property bool canManage: false
    // The vendor list shows under the header.
    property bool expanded: false
    // Run by the header's show / hide button.
    signal toggle()

    readonly property alias panelState: vendors
    property bool started: false

    function startOnce() {
        if (visible && !started) {
            started = true
            vendors.start()
        }
    }

    clip: true
    onVisibleChanged: startOnce()
    Component.onCompleted: startOnce()

    VendorContactsState { id: vendors }

    ColumnLayout {
        anchors.fill: parent
        spacing: 4

        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 34
            spacing: 4

            MaterialIcon {
                name: "storefront_outlined"
                size: 18
                color: AppPalette.brandBlue
            }

            Text {
                objectName: "vendorTitle"
                Layout.fillWidth: true
                Layout.leftMargin: 4
                text: AppText.vdTitle
                color: AppPalette.ink
                font.pixelSize: 12
                font.weight: Font.Black
                font.letterSpacing: 0.4
                // Two lines beside the buttons: the title is long in every language.
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }

            AppIconButton {
                objectName: "addVendorButton"
                visible: root.canManage
                enabled: !vendors.busy
                size: 30
                iconName: "add"
                iconColor: AppPalette.brandBlue
                tip: AppText.vdAddTip
                onClicked: vendorDialogSlot.dialog().openFor(({}))
            }

            AppIconButton {
                objectName: "vendorToggleButton"
                size: 30
                iconName: root.expanded ? "expand_more" : "expand_less"
                iconColor: AppPalette.slate
                tip: root.expanded ? AppText.hideVendorContacts : AppText.showVendorContacts
                onClicked: root.toggle()
            }
        }

        Item {
            objectName: "vendorBody"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: root.expanded

            // The first matching case: loading, no cloud, a message with nothing listed, nothing
            // listed, the list (under a failed write's message).
            readonly property string shownCase: vendors.loading ? "loading"
                                              : !vendors.cloudReady ? "noCloud"
                                              : !vendors.hasRows ? (vendors.message !== "" ? "message" : "empty")
                                              : "list"

            BusyIndicator {
                objectName: "vendorLoading"
                anchors.centerIn: parent
                width: 28
                height: 28
                visible: parent.shownCase === "loading"
                running: visible
            }

            Text {
                textFormat: Text.PlainText
                objectName: "vendorBodyText"
                anchors.fill: parent
                anchors.margins: 6
                visible: parent.shownCase !== "loading" && parent.shownCase !== "list"
                text: parent.shownCase === "noCloud" ? AppText.vdNoCloud
                      : parent.shownCase === "message" ? vendors.message : AppText.vdEmpty
                color: parent.shownCase === "message" ? AppPalette.failureRed : AppPalette.slate
                font.pixelSize: 12
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }

            ColumnLayout {
                anchors.fill: parent
                visible: parent.shownCase === "list"
                spacing: 2

                Text {
                    textFormat: Text.PlainText
                    objectName: "vendorListMessage"
                    Layout.fillWidth: true
                    visible: vendors.message !== ""
                    text: vendors.message
                    color: AppPalette.failureRed
                    font.pixelSize: 11
                    wrapMode: Text.Wrap
                }

                ListView {
                    id: list
                    objectName: "vendorList"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    model: vendors.rows
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar {}
                    delegate: VendorRow {
                        id: vendorLine
                        // The row's roles, id among them (a name QML keeps for itself).
                        required property var model
                        required property int index
                        width: ListView.view.width
                        vendor: ({id: model.id, name: model.name, phone: model.phone})
                        divider: index > 0
                        canManage: root.canManage
                        onEditRequested: vendorDialogSlot.dialog().openFor(vendorLine.vendor)
                        onRemoveRequested: removeDialogSlot.dialog().openFor(vendorLine.vendor)
                    }
                }
            }
        }
    }

    DialogSlot {
        id: vendorDialogSlot
        sourceComponent: Component {
            VendorDialog {
                panelState: vendors
            }
        }
    }

    DialogSlot {
        id: removeDialogSlot
        sourceComponent: Component {
            VendorRemoveDialog {
                panelState: vendors
            }
        }
    }
}
