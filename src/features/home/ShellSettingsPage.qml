import QtQuick
import Korvalinde.Auth
import Korvalinde.Residents
import Korvalinde.Settings

// The settings page as the shell opens it: the cloud status card and the directory's sync card
// come from their own modules, which the settings page does not know.
SettingsPage {
    cloudStatusCard: Component {
        SaasBootstrapCard {}
    }
    directorySyncCard: Component {
        CloudDirectorySyncCard {}
    }
}
