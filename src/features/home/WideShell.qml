import QtQuick
import QtQuick.Layouts
import Korvalinde.Ui
import Korvalinde.Home

// The frame of wide windows: the floating sidebar, the top bar and the shell's module page.
Item {
    id: root
    objectName: "wideShell"

    required property HomePageState shell
    // The shell's module pages, shown in this frame's page area.
    required property Item pages

    ShellSidebar {
        id: sidebar
        shell: root.shell
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.margins: 14
    }

    ColumnLayout {
        anchors.left: sidebar.right
        anchors.leftMargin: 6
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        spacing: 0

        ShellTopBar {
            Layout.fillWidth: true
            shell: root.shell
        }

        AppDivider {
            Layout.fillWidth: true
        }

        Item {
            objectName: "widePageArea"
            Layout.fillWidth: true
            Layout.fillHeight: true
            children: [root.pages]
        }
    }
}
