import QtQuick

// A dialog made the first time it is asked for, then kept until the slot goes (with its page).
// Most visits open none of a page's dialogs, and each one made costs its controls' objects and the
// memory they leave behind once the page is gone. The component is made with the slot as its
// parent: in a file that binds its components (pragma ComponentBehavior: Bound) it reaches the
// file's ids as a dialog declared in place would.
Item {
    id: slot

    property Component sourceComponent: null
    // The dialog once made, else null: for bindings that must not make it.
    property QtObject made: null

    // The dialog, made now if it was not.
    function dialog() {
        if (!made && sourceComponent)
            made = sourceComponent.createObject(slot)
        return made
    }
}
