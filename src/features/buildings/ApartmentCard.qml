import QtQuick
import Korvalinde.Ui

// One apartment of a floor, 220 wide: number tile, title with the unit type chip, occupancy,
// square footage. A tap opens its profile; a long press, or a right-click with a mouse, its
// details editor.
Rectangle {
    id: root

    // {number, title, occupied, occupancy, typeColor, shortType, squareFootage}
    required property var apartment

    signal opened()
    signal editRequested()

    objectName: "apartmentCard-" + apartment.number
    width: 220
    height: Math.max(62, lines.implicitHeight + 20)
    radius: 14
    color: touch.pressed ? AppPalette.alpha(apartment.typeColor, 0.14)
                         : AppPalette.alpha(apartment.typeColor, touch.containsMouse ? 0.09 : 0.05)
    border.width: 1
    border.color: AppPalette.alpha(apartment.typeColor, 0.25)

    MouseArea {
        id: touch
        objectName: "apartmentTouch-" + root.apartment.number
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: (mouse) => {
            if (mouse.button === Qt.RightButton)
                root.editRequested()
            else
                root.opened()
        }
        onPressAndHold: (mouse) => {
            if (mouse.button === Qt.LeftButton)
                root.editRequested()
        }
    }

    Rectangle {
        id: tile
        anchors.left: parent.left
        anchors.leftMargin: 9
        anchors.verticalCenter: parent.verticalCenter
        width: 38
        height: 38
        radius: 11
        color: AppPalette.alpha(root.apartment.typeColor, 0.16)
        DataText {
            anchors.centerIn: parent
            width: parent.width - 4
            horizontalAlignment: Text.AlignHCenter
            text: root.apartment.number
            color: root.apartment.typeColor
            font.pixelSize: 12
            font.weight: Font.Black
            elide: Text.ElideRight
        }
    }

    MaterialIcon {
        id: chevron
        anchors.right: parent.right
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: 7
        name: "chevron_right"
        size: 18
        color: AppPalette.slate
    }

    Column {
        id: lines
        anchors.left: tile.right
        anchors.leftMargin: 9
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.top: parent.top
        anchors.topMargin: 10
        spacing: 1

        // The title line runs over the chevron's column: the chevron sits below it.
        Item {
            width: parent.width
            height: titleText.implicitHeight
            DataText {
                id: titleText
                anchors.left: parent.left
                anchors.right: chip.left
                anchors.rightMargin: 5
                text: root.apartment.title
                color: AppPalette.ink
                font.pixelSize: 13
                font.weight: Font.ExtraBold
                elide: Text.ElideRight
            }
            Rectangle {
                id: chip
                objectName: "typeChip"
                anchors.right: parent.right
                anchors.verticalCenter: titleText.verticalCenter
                width: chipText.implicitWidth + 8
                height: chipText.implicitHeight + 3
                radius: 5
                color: AppPalette.alpha(root.apartment.typeColor, 0.14)
                DataText {
                    id: chipText
                    anchors.centerIn: parent
                    text: root.apartment.shortType
                    color: root.apartment.typeColor
                    font.pixelSize: 9
                    font.weight: Font.Black
                }
            }
        }
        Text {
            textFormat: Text.PlainText
            objectName: "occupancy"
            width: parent.width - chevron.width
            text: root.apartment.occupancy
            color: root.apartment.occupied ? AppPalette.teal : AppPalette.amber
            font.pixelSize: 12
            font.weight: Font.Bold
            elide: Text.ElideRight
        }
        Text {
            textFormat: Text.PlainText
            objectName: "squareFootage"
            width: parent.width - chevron.width
            visible: root.apartment.squareFootage !== ""
            text: root.apartment.squareFootage
            color: AppPalette.slate
            font.pixelSize: 12
            elide: Text.ElideRight
        }
    }
}
