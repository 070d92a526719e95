import QtQuick
import QtQuick.Layouts
import Korvalinde.Auth
import Korvalinde.Ui
import Korvalinde.Home

// The wide frame's top bar: the module's tile and title, the company web site and the cloud state.
Rectangle {
    id: root
    objectName: "shellTopBar"

    required property HomePageState shell

    implicitHeight: 78
    color: "transparent"

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        spacing: 14

        IconTile {
            objectName: "topBarTile"
            tileSize: 38
            iconSize: 21
            radius: 12
            accent: root.shell.color
            icon: {
                const i = root.shell.indexOfTitle(root.shell.title)
                return i >= 0 ? root.shell.moduleIcon(i) : "local_parking_rounded"
            }
        }

        DataText {
            objectName: "topBarTitle"
            Layout.fillWidth: true
            text: root.shell.title
            color: AppPalette.ink
            font.pixelSize: 24
            font.weight: Font.Black
            elide: Text.ElideRight
            maximumLineCount: 1
        }

        DataText {
            objectName: "topBarWebsite"
            visible: root.shell.website !== ""
            Layout.maximumWidth: 260
            text: root.shell.website
            color: AppPalette.slate
            font.pixelSize: 13
            font.weight: Font.DemiBold
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }

        SaasStatusChip {}
    }
}
