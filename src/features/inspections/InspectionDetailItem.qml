import QtQuick
import Korvalinde.Ui

// One checklist item of a saved inspection: its name and status, the defect's description and
// action, and its photos as thumbnails (a grey tile where the file is not on this computer).
// Positioners, not layouts: the wrapped texts' heights follow the width they are given, which a
// layout nested in layouts picks up only at its next relayout.
Column {
    id: root

    // {item, status, colour, description, action, photos: [{source, exists}]}
    property var entry: ({})

    spacing: 6

    Item {
        width: root.width
        height: Math.max(name.height, chip.height)
        DataText {
            id: name
            width: parent.width - chip.width - 10
            anchors.verticalCenter: parent.verticalCenter
            text: root.entry.item ?? ""
            color: AppPalette.ink
            font.pixelSize: 14
            font.weight: Font.Bold
            wrapMode: Text.Wrap
        }
        HistoryChip {
            id: chip
            objectName: "detailStatus"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: root.entry.status ?? ""
            colour: root.entry.colour ?? AppPalette.slate
        }
    }
    DataText {
        objectName: "detailDescription"
        width: root.width
        visible: text !== ""
        text: root.entry.description ?? ""
        color: AppPalette.ink
        font.pixelSize: 13
        wrapMode: Text.Wrap
    }
    DataText {
        objectName: "detailAction"
        width: root.width
        visible: text !== ""
        text: root.entry.action ?? ""
        color: AppPalette.ink
        font.pixelSize: 13
        wrapMode: Text.Wrap
    }
    ListView {
        width: root.width
        height: 82
        visible: count > 0
        orientation: ListView.Horizontal
        spacing: 8
        clip: true
        model: root.entry.photos ?? []
        delegate: Rectangle {
            id: thumb
            required property var modelData
            width: 82
            height: 82
            radius: 10
            color: AppPalette.faint
            clip: true
            Image {
                anchors.fill: parent
                visible: thumb.modelData.exists
                source: thumb.modelData.exists ? thumb.modelData.source : ""
                sourceSize.width: 164
                sourceSize.height: 164
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
            }
            MaterialIcon {
                anchors.centerIn: parent
                visible: !thumb.modelData.exists
                name: "broken_image"
                size: 28
                color: AppPalette.slate
            }
        }
    }
    // The rule under the item, 4 px below its last part.
    Item {
        width: root.width
        height: 5
        Rectangle {
            objectName: "detailRule"
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: AppPalette.line
        }
    }
}
