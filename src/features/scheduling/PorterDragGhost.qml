import QtQuick
import Korvalinde.Ui

// What follows the pointer while a planner card is dragged: the card's title on a raised surface.
// The card that started it stays in place, faded. Drop targets read `payload`.
Rectangle {
    id: ghost
    objectName: "porterDragGhost"

    property var payload: null
    property Item source: null
    property string title
    property color accent: AppPalette.brandBlue
    property bool dragging: false

    // Starts a drag of that card's payload from where the card stands; the drop goes where the
    // pointer (pressed at pressX, pressY on the card) is.
    function lift(card, cardPayload, cardTitle, cardAccent, ghostWidth, pressX, pressY) {
        const at = card.mapToItem(ghost.parent, 0, 0)
        x = at.x
        y = at.y
        Drag.hotSpot.x = pressX
        Drag.hotSpot.y = pressY
        width = ghostWidth
        payload = cardPayload
        source = card
        title = cardTitle
        accent = cardAccent
    }
    // Keeps the point where the card was pressed under the pointer (at x, y of `item`).
    function follow(item, pointerX, pointerY) {
        const at = item.mapToItem(ghost.parent, pointerX, pointerY)
        x = at.x - Drag.hotSpot.x
        y = at.y - Drag.hotSpot.y
    }
    // Ends the drag: a drop on the target under it when `drop` is set.
    function release(drop) {
        if (dragging && drop)
            Drag.drop()
        dragging = false
        source = null
    }

    visible: dragging
    z: 1000
    height: label.implicitHeight + 24
    radius: 10
    color: "white"
    border.width: 1
    border.color: AppPalette.alpha(accent, 0.6)
    Drag.active: dragging
    Drag.keys: ["porterTask"]

    Rectangle {
        anchors.fill: parent
        anchors.margins: -3
        z: -1
        radius: 13
        color: AppPalette.alpha(AppPalette.ink, 0.12)
    }
    DataText {
        id: label
        anchors.fill: parent
        anchors.margins: 12
        text: ghost.title
        color: AppPalette.ink
        font.pixelSize: 13
        font.weight: Font.Bold
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
    }
}
