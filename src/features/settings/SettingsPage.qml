import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.Ui
import Korvalinde.Settings

// The settings page: the cloud state, the directory's sync, the user access card, the language,
// the company and property details with the logo, and the about card, in one scrolling column.
// The two cloud cards belong to other modules; the shell hands them over.
Rectangle {
    id: page
    objectName: "settingsPage"

    readonly property alias pageState: settings
    property Component cloudStatusCard: null
    property Component directorySyncCard: null
    readonly property real sideMargin: width >= 1000 ? 30 : 18
    // The cards take the page's width: the user access card lays its invite form in one row
    // from 1,050 pixels.
    readonly property real columnWidth: Math.max(0, width - 2 * sideMargin)

    color: AppPalette.canvas

    SettingsPageState {
        id: settings
        onNotice: (text, ms) => settingsNotice.show(text, ms)
    }

    Component.onCompleted: settings.load()

    BusyIndicator {
        objectName: "settingsLoading"
        anchors.centerIn: parent
        visible: settings.loading
        running: visible
    }

    Flickable {
        id: list
        objectName: "settingsList"
        anchors.fill: parent
        visible: !settings.loading
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        contentWidth: width
        contentHeight: column.implicitHeight + 48

        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: (list.width - width) / 2
            y: 24
            width: page.columnWidth
            spacing: 20

            ComponentSlot {
                objectName: "cloudStatusSlot"
                Layout.fillWidth: true
                visible: item !== null
                sourceComponent: page.cloudStatusCard
            }

            // Takes no room without a ready cloud.
            ComponentSlot {
                objectName: "directorySyncSlot"
                Layout.fillWidth: true
                visible: item !== null && item.implicitHeight > 0
                sourceComponent: page.directorySyncCard
            }

            AccessManagementPage {
                Layout.fillWidth: true
                onNotice: (text, ms) => settingsNotice.show(text, ms)
            }

            SettingsLanguageCard {
                Layout.fillWidth: true
                onChosen: (code) => settings.setLanguage(code)
            }

            SettingsCompanyCard {
                Layout.fillWidth: true
                form: settings
            }

            SettingsAboutCard {
                Layout.fillWidth: true
            }
        }
    }

    AppNoticeBar {
        id: settingsNotice
        objectName: "settingsNotice"
    }
}
