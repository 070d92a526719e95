import QtQuick
import Korvalinde

// The inspections hub's place in the shell.
ModulePlaceholder {
    objectName: "inspectionsPage"
    title: AppText.inspections
    line: "Apartment and common-area inspections of the property."
}
