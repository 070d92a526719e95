import QtQuick
import Korvalinde.App
import Korvalinde.Ui

// The buildings and apartments page's place in the shell.
ModulePlaceholder {
    objectName: "buildingsPage"
    // Asks the shell for the inspections module.
    signal backToInspections()

    title: AppText.buildings
    line: "The apartments of the building, their types and square footage."
}
