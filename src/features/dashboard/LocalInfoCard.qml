import QtQuick
import QtQuick.Layouts
import Korvalinde.Ui

// One card of the local information row: a white card with a thin border, 20-pixel corners and
// a soft shadow in its accent colour; a 42-pixel icon tile with a faint gradient of the accent
// beside the header; the body under them.
Item {
    id: root

    property color accent: AppPalette.brandBlue
    property string icon
    // The header beside the tile and the body below, as items given by the card's user.
    property alias header: headerSlot.data
    property alias body: bodySlot.data

    implicitHeight: layout.implicitHeight + 36

    // The soft shadow: two faint layers of the accent under the card.
    Rectangle {
        anchors.fill: parent
        anchors.topMargin: 6
        anchors.bottomMargin: -6
        anchors.leftMargin: 2
        anchors.rightMargin: 2
        radius: 22
        color: AppPalette.alpha(root.accent, 0.07)
    }
    Rectangle {
        anchors.fill: parent
        anchors.topMargin: 3
        anchors.bottomMargin: -3
        radius: 21
        color: AppPalette.alpha(root.accent, 0.06)
    }

    Rectangle {
        anchors.fill: parent
        radius: 20
        color: "white"
        border.width: 1
        border.color: AppPalette.line
    }

    ColumnLayout {
        id: layout
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 18
        spacing: 14

        RowLayout {
            Layout.fillWidth: true
            spacing: 14

            Rectangle {
                Layout.alignment: Qt.AlignTop
                implicitWidth: 42
                implicitHeight: 42
                radius: 13
                gradient: Gradient {
                    GradientStop { position: 0; color: AppPalette.alpha(root.accent, 0.16) }
                    GradientStop { position: 1; color: AppPalette.alpha(root.accent, 0.05) }
                }
                MaterialIcon {
                    objectName: root.objectName + "Icon"
                    anchors.centerIn: parent
                    name: root.icon
                    size: 22
                    color: root.accent
                }
            }
            Item {
                id: headerSlot
                Layout.fillWidth: true
                implicitHeight: children.length > 0 ? children[0].implicitHeight : 0
            }
        }

        Item {
            id: bodySlot
            Layout.fillWidth: true
            implicitHeight: children.length > 0 ? children[0].implicitHeight : 0
        }
    }
}
