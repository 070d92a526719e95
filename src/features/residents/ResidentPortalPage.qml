import QtQuick
import Korvalinde.App
import Korvalinde.Ui

// The resident portal's place in the shell.
ModulePlaceholder {
    objectName: "residentPortalPage"
    title: AppText.residentPortal
    line: AppText.residentPortalDescription
}
