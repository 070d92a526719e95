import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui

// One item: its thumbnail, name and status chip, its small facts, its photo count and whether a
// barcode was scanned, and a menu to edit or delete it. A tap anywhere else edits it.
KitCard {
    id: root

    required property string itemId
    required property string name
    required property string status
    required property color statusColor
    required property color accentColor
    required property string typeIcon
    required property string photo
    required property bool hasPhotos
    required property string photoLine
    required property var facts
    required property bool barcodeScanned

    signal editRequested(string id)
    signal deleteRequested(string id)

    objectName: "inventoryCard-" + itemId
    radius: 16
    implicitHeight: Math.max(76, details.implicitHeight) + 32
    height: implicitHeight

    MouseArea {
        objectName: "inventoryCardTouch"
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.editRequested(root.itemId)
    }

    Rectangle {
        id: thumb
        objectName: "inventoryThumb"
        x: 16
        y: 16
        width: 76
        height: 76
        radius: 12
        color: Qt.rgba(root.accentColor.r, root.accentColor.g, root.accentColor.b, 0.1)
        border.width: 1
        border.color: root.accentColor
        clip: true

        Image {
            id: picture
            anchors.fill: parent
            anchors.margins: 1
            visible: root.photo !== "" && status === Image.Ready
            source: root.photo
            sourceSize.width: 152
            sourceSize.height: 152
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
        }
        MaterialIcon {
            objectName: "inventoryThumbIcon"
            anchors.centerIn: parent
            visible: root.photo === "" || picture.status === Image.Error
            name: root.hasPhotos ? "image_not_supported" : root.typeIcon
            size: 32
            color: root.accentColor
        }
    }

    ColumnLayout {
        id: details
        anchors.left: thumb.right
        anchors.right: menuButton.left
        anchors.top: parent.top
        anchors.leftMargin: 14
        anchors.rightMargin: 4
        anchors.topMargin: 16
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            DataText {
                objectName: "inventoryCardName"
                Layout.fillWidth: true
                text: root.name
                color: AppPalette.ink
                font.pixelSize: 16
                font.weight: Font.Bold
                wrapMode: Text.Wrap
            }
            Rectangle {
                objectName: "inventoryStatusChip"
                Layout.alignment: Qt.AlignTop
                implicitWidth: chipText.implicitWidth + 20
                implicitHeight: chipText.implicitHeight + 8
                radius: height / 2
                color: Qt.rgba(root.statusColor.r, root.statusColor.g, root.statusColor.b, 0.12)
                DataText {
                    id: chipText
                    objectName: "inventoryStatusText"
                    anchors.centerIn: parent
                    text: root.status
                    color: root.statusColor
                    font.pixelSize: 11
                    font.weight: Font.Bold
                }
            }
        }

        Flow {
            Layout.fillWidth: true
            spacing: 14
            Repeater {
                model: root.facts
                Row {
                    id: fact
                    required property var modelData
                    spacing: 4
                    MaterialIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: fact.modelData.icon
                        size: 15
                        color: AppPalette.slate
                    }
                    DataText {
                        objectName: "inventoryFact"
                        anchors.verticalCenter: parent.verticalCenter
                        text: fact.modelData.text
                        color: AppPalette.slate
                        font.pixelSize: 13
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            visible: root.photoLine !== "" || root.barcodeScanned
            spacing: 14
            Text {
                textFormat: Text.PlainText
                objectName: "inventoryPhotoLine"
                visible: root.photoLine !== ""
                text: root.photoLine
                color: root.accentColor
                font.pixelSize: 13
                font.weight: Font.Bold
            }
            Row {
                visible: root.barcodeScanned
                spacing: 4
                MaterialIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "qr_code_scanner"
                    size: 15
                    color: AppPalette.slate
                }
                Text {
                    objectName: "inventoryBarcodeScanned"
                    anchors.verticalCenter: parent.verticalCenter
                    text: AppText.invBarcodeScanned
                    color: AppPalette.slate
                    font.pixelSize: 13
                }
            }
            Item { Layout.fillWidth: true }
        }
    }

    AppIconButton {
        id: menuButton
        objectName: "inventoryCardMenuButton"
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 8
        iconName: "more_vert"
        onClicked: menu.popup(menuButton, 0, menuButton.height)
    }

    AppMenu {
        id: menu
        objectName: "inventoryCardMenu"
        MenuItem {
            objectName: "inventoryEditEntry"
            text: AppText.invEditItem
            onTriggered: root.editRequested(root.itemId)
        }
        MenuItem {
            objectName: "inventoryDeleteEntry"
            text: AppText.invDeleteItem
            onTriggered: root.deleteRequested(root.itemId)
        }
    }
}
