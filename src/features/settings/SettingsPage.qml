import QtQuick
import Korvalinde.App
import Korvalinde.Ui

// The settings page's place in the shell.
ModulePlaceholder {
    objectName: "settingsPage"
    title: AppText.settings
    line: AppText.settingsPlaceholderLine
}
