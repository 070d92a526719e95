import QtQuick
import QtQuick.Layouts
import Korvalinde.Ui

// The company card of the sidebar: the company logo and, expanded, its name and the building's.
Rectangle {
    id: root
    objectName: "companyCard"

    property bool collapsed: false
    property string companyName
    property string buildingName
    property string logo

    implicitHeight: row.implicitHeight + (collapsed ? 8 : 20)
    radius: 16
    color: collapsed ? "transparent" : AppPalette.faint
    border.width: collapsed ? 0 : 1
    border.color: AppPalette.line

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: root.collapsed ? 4 : 10
        spacing: 10

        BrandMark {
            objectName: "companyLogo"
            Layout.alignment: root.collapsed ? Qt.AlignHCenter : Qt.AlignVCenter
            size: root.collapsed ? 32 : 48
            logo: root.logo
        }

        ColumnLayout {
            visible: !root.collapsed
            Layout.fillWidth: true
            spacing: 2

            DataText {
                objectName: "companyName"
                Layout.fillWidth: true
                text: root.companyName
                color: AppPalette.ink
                font.pixelSize: 14
                font.weight: Font.Bold
                elide: Text.ElideRight
                maximumLineCount: 1
            }

            DataText {
                objectName: "buildingName"
                visible: root.buildingName !== ""
                Layout.fillWidth: true
                text: root.buildingName
                color: AppPalette.slate
                font.pixelSize: 12
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }

        MaterialIcon {
            visible: !root.collapsed
            name: "expand_more"
            size: 20
            color: AppPalette.slate
        }
    }
}
