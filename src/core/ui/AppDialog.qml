import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import Korvalinde.Ui

// The application's modal dialog: over the whole window, centred, as wide as it asks up to the
// window less `edge`; Escape or a press beside it closes it unless the dialog says otherwise. The
// title often names a record: drawn as plain text unless `titleFormat` asks otherwise.
// Once it holds input (anything the user typed, chose or added), every way out (Escape, a press
// beside it, its CANCEL and close buttons, which call leave()) asks through the leave guard first.
Dialog {
    id: dialog

    property real maxWidth: 440
    property real edge: 32
    property real radius: 2
    property int titleFormat: Text.PlainText
    // The dialog's content, made its content item. A dialog writes it here rather than as
    // `contentItem`: that property is deferred, and ids inside would make it immediate anyway.
    property Item content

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

    // The dialog's own form state, when it keeps one: then the form says whether it holds input
    // (a dialog that adds as it goes holds none once added) and its question is the one asked;
    // it lets go of its input once the dialog closed. Else the dialog's controls say (`typed`).
    property var input: null
    // Set when the user types, chooses, picks or draws something in the dialog after it opened.
    property bool typed: false
    readonly property bool holdsInput: visible && (input !== null ? input.unsavedInput === true : typed)
    // What the leave guard asks about: held while the dialog holds input.
    readonly property TypedInput typedInput: TypedInput {
        held: dialog.holdsInput
        form: dialog.input
    }
    // How the dialog goes when left without its answer: closed, unless it must undo something
    // first (a handover cancels its session), then closes itself.
    property var dismiss: null

    // Every way out of the dialog (Escape, a press beside it, its own CANCEL and close buttons):
    // asks first when that drops input, then dismisses the dialog; `then` runs once it went.
    function leave(then) {
        LeaveGuard.leave(dialog.typedInput, () => {
            if (dialog.dismiss)
                dialog.dismiss()
            else
                dialog.close()
            if (then)
                then()
        })
    }

    // What counts as input in the dialog's controls: text typed, a drop-down's choice, a box or
    // switch toggled, a date or time picked, a slider or number moved, a signature drawn. A
    // control that says `countsAsInput: false` (a search, a filter) never counts, nor anything
    // inside it; a popup (a picker) counts only when it says `countsAsInput: true`.
    readonly property var inputSignals: ["textEdited", "chosen", "activated", "toggled", "picked", "moved",
                                         "valueModified", "drawn"]
    property var watchedFields: []
    function markTyped() {
        if (dialog.visible)
            dialog.typed = true
    }
    function watchFields(item) {
        if (!item)
            return
        let inside = item.data !== undefined ? item.data : item.children
        if (inside === undefined)
            return
        // A scrolling view keeps the popups declared in it (a form's pickers) out of its items.
        if (item instanceof Flickable)
            inside = Array.from(inside).concat(LeaveGuard.ownedBy(item))
        for (let i = 0; i < inside.length; ++i) {
            const child = inside[i]
            if (!child || watchedFields.indexOf(child) >= 0 || child.countsAsInput === false)
                continue
            watchedFields.push(child)
            const isItem = child instanceof Item
            if (!isItem && child.countsAsInput !== true)
                continue
            for (const name of inputSignals) {
                if (child[name] !== undefined && typeof child[name].connect === "function")
                    child[name].connect(dialog.markTyped)
            }
            // A text area reports no edit of its own: its change while focused is the user's.
            if (child.textDocument !== undefined) {
                const edit = child
                edit.textChanged.connect(() => { if (edit.activeFocus) dialog.markTyped() })
            }
            if (isItem)
                watchFields(child)
        }
    }
    onAboutToShow: {
        typed = false
        watchFields({ data: [contentItem, header, footer] })
        watchFields({ data: contentChildren })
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

    // Only a dialog with content set: the others keep the style's content item and their children.
    readonly property Binding contentBinding: Binding {
        target: dialog
        property: "contentItem"
        value: dialog.content
        when: dialog.content !== null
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
