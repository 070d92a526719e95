pragma ComponentBehavior: Bound
import QtQuick
import Korvalinde.Ui

// One floor of the buildings page: a collapsible card titled with the floor, its apartments
// wrapped in rows 10 points apart.
KitCard {
    id: root

    required property string title
    required property string subtitle
    required property var apartments
    required property bool expanded

    signal toggled()
    signal apartmentOpened(string number)
    signal apartmentEditRequested(string number)

    implicitHeight: heading.height + (expanded ? cards.height + 12 : 0) + 28
    radius: 16

    Item {
        id: heading
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 14
        height: 40

        MouseArea {
            objectName: "floorToggle"
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: root.toggled()
        }
        IconTile {
            id: tile
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            tileSize: 36
            iconSize: 20
            radius: 10
            icon: "layers"
            accent: AppPalette.steelBlue
        }
        Column {
            anchors.left: tile.right
            anchors.leftMargin: 12
            anchors.right: chevron.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 0
            DataText {
                objectName: "floorTitle"
                width: parent.width
                text: root.title
                color: AppPalette.ink
                font.pixelSize: 16
                font.weight: Font.Black
                elide: Text.ElideRight
            }
            Text {
                textFormat: Text.PlainText
                objectName: "floorSubtitle"
                width: parent.width
                text: root.subtitle
                color: AppPalette.slate
                font.pixelSize: 12
            }
        }
        MaterialIcon {
            id: chevron
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            name: root.expanded ? "expand_less" : "expand_more"
            size: 24
            color: AppPalette.slate
        }
    }

    Flow {
        id: cards
        objectName: "floorApartments"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: heading.bottom
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        anchors.topMargin: 12
        visible: root.expanded
        spacing: 10

        Repeater {
            model: root.expanded ? root.apartments : []
            delegate: ApartmentCard {
                id: cardDelegate
                required property var modelData
                apartment: cardDelegate.modelData
                onOpened: root.apartmentOpened(cardDelegate.modelData.number)
                onEditRequested: root.apartmentEditRequested(cardDelegate.modelData.number)
            }
        }
    }
}
