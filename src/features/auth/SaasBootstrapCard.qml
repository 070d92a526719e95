import QtQuick
import QtQuick.Layouts
import Korvalinde.Ui
import Korvalinde.Auth

// The settings page's card on the cloud workspace state.
KitCard {
    id: root

    readonly property bool ready: CloudStatus.cloudReady
    readonly property color tone: ready ? AppPalette.green : AppPalette.slate

    objectName: "saasBootstrapCard"
    implicitWidth: 480
    implicitHeight: row.implicitHeight + 36

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 18
        spacing: 14

        MaterialIcon {
            Layout.alignment: Qt.AlignTop
            name: root.ready ? "cloud_done" : "cloud_off"
            color: root.tone
        }
        Text {
            objectName: "saasBootstrapText"
            Layout.fillWidth: true
            text: root.ready
                  ? "Cloud workspace connected. Authentication, tenant isolation, database and storage are ready for SaaS data."
                  : CloudStatus.configured
                    ? "Cloud configuration was supplied but initialization failed. Check the Supabase URL and publishable key."
                    : "Local mode is active. Configure SUPABASE_URL and SUPABASE_PUBLISHABLE_KEY to enable the multi-company cloud workspace."
            color: root.tone
            font.pixelSize: 14
            font.weight: Font.Bold
            wrapMode: Text.Wrap
        }
    }
}
