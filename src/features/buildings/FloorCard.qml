pragma ComponentBehavior: Bound
import QtQuick
import Korvalinde.Ui

// One floor of the buildings page: a collapsible card titled with the floor, its apartments
// in rows 10 points apart.
KitCard {
    id: root

    required property string title
    required property string subtitle
    required property var apartments
    required property bool expanded
    required property bool anyFootage
    // The part of the card in the list's view, in the card's coordinates, and how far beyond it
    // cards are made ahead of scrolling.
    property real viewTop: 0
    property real viewBottom: height
    property real viewMargin: 100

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

    // The apartment cards in rows 10 points apart, as many across as fit. A floor can hold
    // hundreds of apartments: only the rows near the list's view are made; the rest of the floor
    // is room of the same height.
    Item {
        id: cards
        objectName: "floorApartments"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: heading.bottom
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        anchors.topMargin: 12
        visible: root.expanded

        readonly property int columns: Math.max(1, Math.floor((width + 10) / 230))
        readonly property int rows: root.expanded ? Math.ceil(root.apartments.length / columns) : 0
        readonly property real rowHeight: (root.anyFootage ? tallProbe.height : shortProbe.height) + 10
        height: rows > 0 ? rows * rowHeight - 10 : 0

        // The heights a card takes with and without the square footage's line.
        ApartmentCard {
            id: tallProbe
            visible: false
            apartment: ({ number: "", title: " ", occupied: false, occupancy: " ", typeColor: "white",
                          shortType: " ", squareFootage: " " })
        }
        ApartmentCard {
            id: shortProbe
            visible: false
            apartment: ({ number: "", title: " ", occupied: false, occupancy: " ", typeColor: "white",
                          shortType: " ", squareFootage: "" })
        }

        // The rows near the view, each in a slot: a row scrolled in takes the slot of the row
        // scrolled out, so the other slots keep their cards.
        readonly property int firstRow: Math.max(0, Math.floor((root.viewTop - cards.y - root.viewMargin)
                                                               / rowHeight))
        readonly property int lastRow: Math.floor((root.viewBottom - cards.y + root.viewMargin) / rowHeight)
        readonly property int slotCount: Math.max(1, Math.ceil((root.viewBottom - root.viewTop
                                                                 + 2 * root.viewMargin) / rowHeight) + 1)
        Repeater {
            model: root.expanded ? cards.slotCount : 0
            delegate: Row {
                id: slot
                required property int index
                readonly property int row: cards.firstRow
                                           + ((slot.index - cards.firstRow) % cards.slotCount + cards.slotCount)
                                             % cards.slotCount
                y: slot.row * cards.rowHeight
                spacing: 10
                Repeater {
                    model: slot.row < cards.rows && slot.row <= cards.lastRow
                           ? root.apartments.slice(slot.row * cards.columns, (slot.row + 1) * cards.columns)
                           : []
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
    }
}
