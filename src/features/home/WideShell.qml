import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.Ui
import Korvalinde.Home

// The frame of wide windows: the floating sidebar, the top bar and the module page, which
// cross-fades when the page changes.
Item {
    id: root
    objectName: "wideShell"

    required property HomePageState shell
    // Gives the page component of a page key.
    required property var pageFor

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

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: AppPalette.line
        }

        StackView {
            id: pages
            objectName: "shellPageHost"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true

            property string key

            replaceEnter: Transition {
                NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 180; easing.type: Easing.OutCubic }
            }
            replaceExit: Transition {
                NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 180; easing.type: Easing.OutCubic }
            }

            function show() {
                if (key === root.shell.pageKey && depth > 0)
                    return
                key = root.shell.pageKey
                const pageFor = root.pageFor
                if (depth === 0)
                    push(pageFor(key), {}, StackView.Immediate)
                else
                    replace(pageFor(key))
            }

            Component.onCompleted: show()
            Connections {
                target: root.shell
                function onPageChanged() { pages.show() }
            }
        }
    }
}
