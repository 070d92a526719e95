pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Inspections

// The checklist of one new apartment inspection, opened on a StackView. A save closes the page
// with closed(true, message); the back control with closed(false, ""). The opener shows the
// message: the page is gone by then. Each photo is taken on the camera page pushed above it.
Page {
    id: root
    objectName: "newInspectionPage"

    property string apartmentNumber
    property string residentName
    property string inspectionType
    readonly property alias pageState: inspection

    signal closed(bool saved, string message)

    NewInspectionPageState {
        id: inspection
        apartmentNumber: root.apartmentNumber
        residentName: root.residentName
        inspectionType: root.inspectionType
        onNotice: (text, ms) => notice.show(text, ms)
        onConfirmationNeeded: (text) => confirmDialogSlot.dialog().ask(text)
        onFinished: (saved) => root.leave(saved, saved ? notice.message : "")
    }

    function leave(saved, message) {
        root.closed(saved, message)
        const view = root.StackView.view
        if (view && view.currentItem === root)
            view.pop()
    }

    function capturePhoto(key, itemName) {
        if (root.StackView.view)
            root.StackView.view.push(cameraComponent, { itemKey: key, itemName: itemName })
    }

    // The camera page ended: it closes, and a picture it gave joins the item.
    function photoTaken(key, itemName, path) {
        if (root.StackView.view && root.StackView.view.currentItem !== root)
            root.StackView.view.pop(root)
        if (path !== "")
            inspection.attachPhoto(key, itemName, path)
    }

    background: Rectangle { color: AppPalette.canvas }

    header: AppBar {
        backName: "newInspectionBack"
        titleName: "newInspectionTitle"
        title: inspection.title
        onBack: LeaveGuard.leave(inspection, () => root.leave(false, ""))
        AppButton {
            objectName: "saveInspectionTop"
            dense: true
            text: AppText.saveInspectionCaps
            iconName: "save"
            brand: AppPalette.steelBlue
            enabled: !inspection.busy
            busy: inspection.busy
            onClicked: inspection.requestSave()
        }
    }

    ScrollView {
        id: scroller
        objectName: "newInspectionScroller"
        anchors.fill: parent
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            width: scroller.availableWidth
            spacing: 14

            Item { implicitHeight: 4 }

            InspectionHeaderCard {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                pageState: inspection
            }
            InspectionSummaryCard {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                pageState: inspection
            }
            Repeater {
                model: inspection.sections
                delegate: InspectionSectionCard {
                    required property var modelData
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    section: modelData
                    pageState: inspection
                    onPhotoRequested: (key, itemName) => root.capturePhoto(key, itemName)
                }
            }
            Item { implicitHeight: 12 }
        }
    }

    footer: Rectangle {
        implicitHeight: 76
        color: "white"
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: 1
            color: AppPalette.line
        }
        AppButton {
            objectName: "saveInspectionBottom"
            anchors.fill: parent
            anchors.margins: 14
            text: AppText.saveInspectionCaps
            iconName: "check_circle"
            brand: AppPalette.steelBlue
            enabled: !inspection.busy
            busy: inspection.busy
            onClicked: inspection.requestSave()
        }
    }

    DialogSlot {
        id: confirmDialogSlot
        sourceComponent: Component {
            IncompleteInspectionDialog {
                onAnswered: (saveAnyway) => { if (saveAnyway) inspection.save() }
            }
        }
    }

    Component {
        id: cameraComponent
        CameraCapturePage {
            property string itemKey
            property string itemName
            onFinished: (path) => root.photoTaken(itemKey, itemName, path)
        }
    }

    AppNoticeBar {
        id: notice
        objectName: "newInspectionNotice"
        anchors.bottomMargin: 96
    }
}
