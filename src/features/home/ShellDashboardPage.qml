import QtQuick
import Korvalinde.Dashboard
import Korvalinde.Residents
import Korvalinde.Home

// The dashboard as the shell opens it: the directory's sync card comes from the residents module,
// which the dashboard itself does not know, and the shell says which modules its links may open.
DashboardPage {
    id: root

    property HomePageState shell: null

    moduleGate: root.shell
    directorySyncCard: Component {
        CloudDirectorySyncCard {}
    }
}
