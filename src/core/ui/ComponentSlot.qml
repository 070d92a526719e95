import QtQuick

// What a Loader does, for a component of a file that binds its components to where they are
// declared (pragma ComponentBehavior: Bound): this Qt's Loader makes its item in a context of its
// own, which such a component refuses, while createObject makes it in the component's own.
// The item fills the slot; the slot takes the item's implicit size.
Item {
    id: slot

    property Component sourceComponent: null
    property bool active: true
    // The item made, or null.
    readonly property Item item: made

    property Item made: null
    property bool completed: false

    implicitWidth: made ? made.implicitWidth : 0
    implicitHeight: made ? made.implicitHeight : 0

    function remake() {
        if (!completed)
            return
        if (made)
            made.destroy()
        made = active && sourceComponent
               ? sourceComponent.createObject(slot, { width: Qt.binding(() => slot.width),
                                                      height: Qt.binding(() => slot.height) })
               : null
    }

    onSourceComponentChanged: remake()
    onActiveChanged: remake()
    Component.onCompleted: {
        completed = true
        remake()
    }
}
