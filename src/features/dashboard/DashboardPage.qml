import QtQuick
import Korvalinde.App
import Korvalinde.Ui

// The dashboard's place in the shell.
ModulePlaceholder {
    objectName: "dashboardPage"
    title: AppText.dashboard
    line: AppText.dashboardPlaceholderLine
}
