import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.WorkOrders

// The service request editor: location, category, issue and details in a scrolling body between
// a fixed header and footer. Saving hands the built request to the page (numbered, saved and
// opened when new); "CANCEL", the header's close button, Escape and a click outside give nothing,
// asking first once something was chosen or typed.
Popup {
    id: dialog
    objectName: "workOrderDialog"

    required property WorkOrdersPageState pageState
    readonly property alias form: form
    // Set on the way out: the page takes the result only after a save.
    property bool saved: false

    function openNew() {
        pageState.prepareNew(form)
        show()
    }

    function openEdit(id) {
        if (pageState.prepareEdit(form, id))
            show()
    }

    function show() {
        saved = false
        body.descriptionField.text = form.description
        body.vendorField.text = form.vendor
        body.costField.text = form.cost
        if (scrollView.flick)
            scrollView.flick.contentY = 0
        visible = true
    }

    // CANCEL, the close button and Escape.
    function leave() {
        LeaveGuard.leave(form, () => dialog.close())
    }
    // A press beside the popup asks too, once a field was changed.
    readonly property PressBeside pressBesideAsks: PressBeside {
        item: dialog.background ? dialog.background.parent : null
        enabled: form.unsavedInput && dialog.opened
        onPressed: dialog.leave()
    }

    function save() {
        if (!form.save())
            return
        saved = true
        close()
        if (form.editing)
            pageState.finishEdit(form)
        else
            pageState.finishNew(form)
    }

    parent: Overlay.overlay
    modal: true
    dim: true
    focus: true
    closePolicy: form.unsavedInput ? Popup.NoAutoClose : Popup.CloseOnEscape | Popup.CloseOnPressOutside
    anchors.centerIn: parent
    width: parent ? Math.min(1000, parent.width - 48) : 1000
    height: parent ? Math.min(850, parent.height - 48) : 850
    padding: 0

    onOpened: form.afterFirstFrame()
    onClosed: {
        if (!saved)
            form.cancel()
    }

    background: Rectangle {
        radius: 24
        color: AppPalette.canvas
        border.width: 1
        border.color: AppPalette.line
    }

    WorkOrderDialogState {
        id: form
        onNotice: (text, ms) => notice.show(text, ms)
    }


    // The ids inside make this assignment immediate; the style has no content item to defer to.
    contentItem: Item { // qmllint disable deferred-property-id
        // Escape with unsaved input asks (the popup itself closes on it only without). A key
        // event, not a shortcut: a shortcut never sees the keys of a focused field.
        Keys.onEscapePressed: (event) => {
            event.accepted = form.unsavedInput
            if (form.unsavedInput && LeaveGuard.question === "")
                dialog.leave()
        }
        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            RequestDialogHeader {
                Layout.fillWidth: true
                editing: form.editing
                onCloseRequested: dialog.leave()
            }

            ScrollView {
                id: scrollView
                objectName: "workOrderDialogBody"
                Layout.fillWidth: true
                Layout.fillHeight: true
                contentWidth: availableWidth
                clip: true

                readonly property Flickable flick: contentItem as Flickable

                WorkOrderDialogBody {
                    id: body
                    width: scrollView.availableWidth
                    form: dialog.form
                }
            }

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 72
                color: "white"
                radius: 24
                Rectangle { anchors.left: parent.left; anchors.right: parent.right; height: 1; color: AppPalette.line }

                RowLayout {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.rightMargin: 20
                    spacing: 10
                    AppButton {
                        objectName: "workOrderCancel"
                        kind: "text"
                        text: AppText.cancelCaps
                        onClicked: dialog.leave()
                    }
                    AppButton {
                        objectName: "workOrderSave"
                        iconName: "check"
                        text: form.editing ? AppText.saveChanges : AppText.srSaveOpen
                        onClicked: dialog.save()
                    }
                }
            }
        }

        AppNoticeBar {
            id: notice
            objectName: "workOrderDialogNotice"
            anchors.bottomMargin: 88
        }
    }
}
