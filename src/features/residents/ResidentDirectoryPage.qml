import QtQuick
import Korvalinde.App
import Korvalinde.Ui

// The resident directory's place in the shell.
ModulePlaceholder {
    objectName: "residentDirectoryPage"
    title: AppText.residents
    line: "The residents of the building and how to reach them."
}
