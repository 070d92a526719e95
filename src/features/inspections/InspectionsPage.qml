import QtQuick
import Korvalinde.App
import Korvalinde.Ui

// The inspections hub's place in the shell.
ModulePlaceholder {
    objectName: "inspectionsPage"
    title: AppText.inspections
    line: "Apartment and common-area inspections of the property."
}
