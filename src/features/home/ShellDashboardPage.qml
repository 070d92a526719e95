import QtQuick
import Korvalinde.Dashboard
import Korvalinde.Residents

// The dashboard as the shell opens it: the directory's sync card comes from the residents module,
// which the dashboard itself does not know.
DashboardPage {
    directorySyncCard: Component {
        CloudDirectorySyncCard {}
    }
}
