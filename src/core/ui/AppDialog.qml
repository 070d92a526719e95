import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import Korvalinde.Ui

// The application's modal dialog: over the whole window, centred, as wide as it asks up to the
// window less `edge`; Escape or a press beside it closes it unless the dialog says otherwise. The
// title often names a record: drawn as plain text unless `titleFormat` asks otherwise.
Dialog {
    id: dialog

    property real maxWidth: 440
    property real edge: 32
    property real radius: 2
    property int titleFormat: Text.PlainText
    // The item that shows the dialog's error, where the body scrolls: whenever it shows, changes
    // or moves, the body scrolls just enough to bring it in sight, so that an error far down a
    // long form is seen on a short window too.
    property Item errorItem: null

    function revealError() {
        const item = dialog.errorItem
        if (!item || !item.visible)
            return
        // The layouts between the error and the body place it only when polished, after this
        // runs: polished now, innermost first, the error's place and the body's height are current.
        let body = item.parent
        while (body && (body.contentY === undefined || body.contentItem === undefined)) {
            body.ensurePolished()
            body = body.parent
        }
        if (!body)
            return
        const top = body.contentItem.mapFromItem(item, 0, 0).y
        const bottom = top + item.height
        const end = Math.max(0, body.contentHeight - body.height)
        if (top < body.contentY)
            body.contentY = Math.min(end, Math.max(0, top))
        else if (bottom > body.contentY + body.height)
            body.contentY = Math.min(end, bottom - body.height)
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(maxWidth, parent ? parent.width - edge : maxWidth)
    modal: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    // Held in a property: a dialog that sets its own content item would take children with it.
    onErrorItemChanged: Qt.callLater(dialog.revealError)

    readonly property Connections errorWatch: Connections {
        target: dialog.errorItem
        ignoreUnknownSignals: true
        function onVisibleChanged() { Qt.callLater(dialog.revealError) }
        function onTextChanged() { Qt.callLater(dialog.revealError) }
        function onYChanged() { Qt.callLater(dialog.revealError) }
        function onHeightChanged() { Qt.callLater(dialog.revealError) }
    }

    // The style's header, with the title's format ours to choose.
    header: Label {
        text: dialog.title
        textFormat: dialog.titleFormat
        visible: dialog.title !== ""
        elide: Label.ElideRight
        padding: 24
        bottomPadding: 0
        font.bold: true
        font.pixelSize: 16
        background: PaddedRectangle {
            radius: 2
            color: dialog.Material.dialogColor
            bottomPadding: -2
            clip: true
        }
    }

    // The shadow is a layer of its own: where layer effects cannot be drawn (software
    // rendering) only the shadow is lost, not the dialog's face.
    background: Item {
        Rectangle {
            anchors.fill: parent
            radius: dialog.radius
            color: dialog.Material.dialogColor
            layer.enabled: true
            layer.effect: ElevationEffect { elevation: 24 }
        }
        Rectangle {
            anchors.fill: parent
            radius: dialog.radius
            color: dialog.Material.dialogColor
        }
    }
}
