pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Inspections

// One common-area inspection, opened on a StackView. DONE in the completion dialog closes the
// page with closed(true); the back arrow with closed(false). The history button opens
// historyPage above this page when the opener gives one.
Page {
    id: root
    objectName: "propertyInspectionPage"

    property Component historyPage: null
    readonly property alias pageState: inspection

    signal closed(bool saved)

    PropertyInspectionPageState {
        id: inspection
        onNotice: (text, ms) => notice.show(text, ms)
        onCompleted: completedDialogSlot.dialog().open()
        onFinished: (saved) => root.leave(saved)
    }

    function leave(saved) {
        root.closed(saved)
        const view = root.StackView.view
        if (view && view.currentItem === root)
            view.pop()
    }

    background: Rectangle { color: AppPalette.canvas }

    header: AppBar {
        backName: "propertyInspectionBack"
        titleName: "propertyInspectionTitle"
        title: AppText.piTitle
        spacing: 8
        onBack: LeaveGuard.leave(inspection, () => root.leave(false))
        AppButton {
            objectName: "propertySaveInspection"
            dense: true
            kind: "outlined"
            iconName: "save"
            brand: AppPalette.steelBlue
            text: inspection.saving ? AppText.piSaving : AppText.saveInspectionCaps
            enabled: !inspection.saving
            onClicked: inspection.save()
        }
        AppButton {
            objectName: "propertySavePdf"
            dense: true
            iconName: "picture_as_pdf"
            brand: AppPalette.steelBlue
            text: AppText.savePdfCaps
            enabled: inspection.canSavePdf
            busy: inspection.busy
            onClicked: inspection.savePdf()
        }
        ToolButton {
            objectName: "propertyHistory"
            enabled: root.historyPage !== null
            contentItem: MaterialIcon { name: "history"; size: 22; color: AppPalette.ink }
            ToolTip.visible: hovered
            ToolTip.text: AppText.piSavedInspections
            onClicked: {
                if (root.StackView.view && root.historyPage)
                    root.StackView.view.push(root.historyPage)
            }
        }
    }

    ScrollView {
        id: scroller
        objectName: "propertyInspectionScroller"
        anchors.fill: parent
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            width: scroller.availableWidth
            spacing: 14

            Item { implicitHeight: 4 }

            PropertyInspectionHeaderCard {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                pageState: inspection
            }
            Text {
                Layout.leftMargin: 18
                Layout.topMargin: 6
                text: AppText.piAreasHeading
                color: AppPalette.slate
                font.pixelSize: 13
                font.weight: Font.Black
                font.letterSpacing: 1.2
            }
            Repeater {
                model: inspection.areaNames
                delegate: PropertyAreaCard {
                    required property string modelData
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    pageState: inspection
                    area: modelData
                    onAddItemRequested: (area) => addItemDialogSlot.dialog().ask(area, inspection.areaTitle(area))
                }
            }
            Item { implicitHeight: 16 }
        }
    }

    DialogSlot {
        id: addItemDialogSlot
        sourceComponent: Component {
            PropertyAddItemDialog {
                onAdded: (area, name) => inspection.addItem(area, name)
            }
        }
    }

    PropertyCameraDialog {
        pageState: inspection
    }

    DialogSlot {
        id: completedDialogSlot
        sourceComponent: Component {
            PropertyCompletedDialog {
                pageState: inspection
            }
        }
    }

    AppNoticeBar {
        id: notice
        objectName: "propertyInspectionNotice"
    }
}
