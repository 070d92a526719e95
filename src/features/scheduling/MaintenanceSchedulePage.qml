import QtQuick
import Korvalinde.App
import Korvalinde.Ui

// The staff schedule page's place in the shell.
ModulePlaceholder {
    objectName: "maintenanceSchedulePage"
    title: AppText.schedulers
    line: AppText.schedulePlaceholderLine
}
