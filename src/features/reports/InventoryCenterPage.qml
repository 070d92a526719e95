import QtQuick
import Korvalinde.Ui

// The inventory page's place in the shell. The type chooses the first tab once, when the page
// opens; a later change is not looked at.
ModulePlaceholder {
    id: page
    objectName: "inventoryCenterPage"
    property string inventoryType: "Cleaning Supplies"
    // The type's position in the list of types, clamped to 0..1, taken at opening.
    property int initialTab: 0

    readonly property var types: ["Cleaning Supplies", "Maintenance Tools & Equipment"]

    Component.onCompleted: initialTab = Math.max(0, Math.min(1, types.indexOf(inventoryType)))

    title: types[initialTab]
    line: "Stock on hand, with barcode scanning and exports."
}
