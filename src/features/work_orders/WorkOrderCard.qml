pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.Ui
import Korvalinde.App
import Korvalinde.WorkOrders

// One request in the list: the priority avatar, title and status badge, the line of items, the
// description and, for staff, a menu with "Edit" and "Delete". A tap elsewhere opens it.
KitCard {
    id: root

    property string cardTitle
    property string badgeText
    property color badgeColor
    property color accent
    property var metaItems: []
    property string details
    property bool menuEnabled: true

    signal opened()
    signal editRequested()
    signal deleteRequested()

    implicitHeight: row.implicitHeight + 32
    height: implicitHeight

    MouseArea {
        objectName: "cardTouch"
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.opened()
    }

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        spacing: 14

        Rectangle {
            Layout.alignment: Qt.AlignTop
            implicitWidth: 44
            implicitHeight: 44
            radius: 22
            color: WorkOrderLook.faint(root.accent)
            MaterialIcon {
                anchors.centerIn: parent
                name: "build"
                size: 22
                color: root.accent
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 8

            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                DataText {
                    objectName: "cardTitle"
                    Layout.fillWidth: true
                    text: root.cardTitle
                    color: AppPalette.ink
                    font.pixelSize: 16
                    font.weight: Font.Bold
                    elide: Text.ElideRight
                }
                WorkOrderTag {
                    objectName: "cardBadge"
                    text: root.badgeText
                    tone: root.badgeColor
                }
            }

            Flow {
                objectName: "cardMeta"
                Layout.fillWidth: true
                spacing: 14
                Repeater {
                    model: root.metaItems
                    delegate: WorkOrderMetaText {
                        required property var modelData
                        required property int index
                        objectName: "cardMeta-" + index
                        icon: modelData.icon
                        text: modelData.text
                    }
                }
            }

            DataText {
                objectName: "cardDescription"
                Layout.fillWidth: true
                visible: root.details !== ""
                text: root.details
                color: AppPalette.slate
                font.pixelSize: 13
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }

        MaterialIcon {
            Layout.alignment: Qt.AlignVCenter
            name: "chevron_right"
            size: 22
            color: AppPalette.hint
        }

        ToolButton {
            id: menuButton
            objectName: "cardMenuButton"
            Layout.alignment: Qt.AlignVCenter
            visible: root.menuEnabled
            contentItem: MaterialIcon { name: "more_vert"; size: 20; color: AppPalette.slate }
            // Made at the first click: a long list makes a card for each row scrolled into view,
            // and a menu of its own for each would double what every card costs.
            property AppMenu menu: null
            onClicked: {
                if (!menu)
                    menu = cardMenu.createObject(menuButton, { parent: menuButton })
                menu.popup()
            }

            Component {
                id: cardMenu
                AppMenu {
                    objectName: "cardMenu"
                    MenuItem {
                        objectName: "cardEdit"
                        text: AppText.srEdit
                        onTriggered: root.editRequested()
                    }
                    MenuItem {
                        objectName: "cardDelete"
                        text: AppText.srDelete
                        onTriggered: root.deleteRequested()
                    }
                }
            }
        }
    }
}
