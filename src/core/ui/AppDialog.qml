import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import Korvalinde.Ui

// The application's modal dialog: over the whole window, centred, as wide as it asks up to the
// window less `edge`; Escape or a press beside it closes it unless the dialog says otherwise. The
// title often names a record: drawn as plain text unless `titleFormat` asks otherwise.
// Once it holds typed input, every way out (Escape, a press beside it, its CANCEL and close
// buttons, which call leave()) asks through the leave guard first.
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
        let parent = item.parent
        while (parent && !(parent instanceof Flickable)) {
            parent.ensurePolished()
            parent = parent.parent
        }
        if (!parent)
            return
        const body = parent as Flickable
        const top = body.contentItem.mapFromItem(item, 0, 0).y
        const bottom = top + item.height
        const end = Math.max(0, body.contentHeight - body.height)
        if (top < body.contentY)
            body.contentY = Math.min(end, Math.max(0, top))
        else if (bottom > body.contentY + body.height)
            body.contentY = Math.min(end, bottom - body.height)
    }

    // The dialog's input: its own form state when it keeps one (which lets go of it once the
    // dialog closed), else `typed`, which is set when a field of the dialog is edited after it
    // opened.
    property var input: typedInput
    property bool typed: false
    readonly property bool holdsInput: visible && input !== null && input.unsavedInput === true
    readonly property TypedInput typedInput: TypedInput {
        held: dialog.typed && dialog.visible
    }

    // Closes the dialog, asking first when that drops typed input; `then` runs once it closed.
    function leave(then) {
        LeaveGuard.leave(dialog.input, () => {
            dialog.close()
            if (then)
                then()
        })
    }

    // Every text field of the dialog marks it typed when the user edits it.
    property var watchedFields: []
    function watchFields(item) {
        if (!item || item.children === undefined)
            return
        for (let i = 0; i < item.children.length; ++i) {
            const child = item.children[i]
            if (watchedFields.indexOf(child) < 0 && child.textEdited !== undefined) {
                watchedFields.push(child)
                child.textEdited.connect(() => { dialog.typed = true })
            } else if (watchedFields.indexOf(child) < 0 && child.textDocument !== undefined) {
                watchedFields.push(child)
                const edit = child
                edit.textChanged.connect(() => { if (edit.activeFocus) dialog.typed = true })
            }
            watchFields(child)
        }
    }
    onAboutToShow: {
        typed = false
        watchFields(contentItem)
        for (let i = 0; i < contentChildren.length; ++i)
            watchFields(contentChildren[i])
    }
    readonly property Shortcut escapeAsks: Shortcut {
        sequence: "Esc"
        enabled: dialog.holdsInput && dialog.opened
        onActivated: dialog.leave()
    }
    readonly property PressBeside pressBesideAsks: PressBeside {
        // The popup's own item, which holds the background.
        item: dialog.background ? dialog.background.parent : null
        enabled: dialog.holdsInput && dialog.opened
        onPressed: dialog.leave()
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(maxWidth, parent ? parent.width - edge : maxWidth)
    modal: true
    closePolicy: holdsInput ? Popup.NoAutoClose : Popup.CloseOnEscape | Popup.CloseOnPressOutside

    // Held in a property: a dialog that sets its own content item would take children with it.
    onErrorItemChanged: dialog.revealSoon.restart()

    readonly property Connections errorWatch: Connections {
        target: dialog.errorItem
        ignoreUnknownSignals: true
        function onVisibleChanged() { dialog.revealSoon.restart() }
        function onTextChanged() { dialog.revealSoon.restart() }
        function onYChanged() { dialog.revealSoon.restart() }
        function onHeightChanged() { dialog.revealSoon.restart() }
    }
    // Once the changes of this turn are in: the error's place is final then.
    readonly property Timer revealSoon: Timer {
        interval: 0
        onTriggered: dialog.revealError()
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
