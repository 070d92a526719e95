import QtQuick
import Korvalinde.App
import Korvalinde.Ui

// The staff schedule page's place in the shell.
ModulePlaceholder {
    objectName: "maintenanceSchedulePage"
    title: AppText.schedulers
    line: "The weekly shifts of porters, maintenance and concierge staff."
}
