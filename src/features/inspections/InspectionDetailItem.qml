import QtQuick
import QtQuick.Layouts
import Korvalinde.Ui

// One checklist item of a saved inspection: its name and status, the defect's description and
// action, and its photos as thumbnails (a grey tile where the file is not on this computer).
ColumnLayout {
    id: root

    // {item, status, colour, description, action, photos: [{source, exists}]}
    property var entry: ({})

    spacing: 6

    RowLayout {
        Layout.fillWidth: true
        spacing: 10
        DataText {
            Layout.fillWidth: true
            text: root.entry.item ?? ""
            color: AppPalette.ink
            font.pixelSize: 14
            font.weight: Font.Bold
            wrapMode: Text.Wrap
        }
        HistoryChip {
            objectName: "detailStatus"
            text: root.entry.status ?? ""
            colour: root.entry.colour ?? AppPalette.slate
        }
    }
    DataText {
        objectName: "detailDescription"
        Layout.fillWidth: true
        visible: text !== ""
        text: root.entry.description ?? ""
        color: AppPalette.ink
        font.pixelSize: 13
        wrapMode: Text.Wrap
    }
    DataText {
        objectName: "detailAction"
        Layout.fillWidth: true
        visible: text !== ""
        text: root.entry.action ?? ""
        color: AppPalette.ink
        font.pixelSize: 13
        wrapMode: Text.Wrap
    }
    ListView {
        Layout.fillWidth: true
        Layout.preferredHeight: 82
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
    Rectangle {
        Layout.fillWidth: true
        Layout.topMargin: 4
        implicitHeight: 1
        color: AppPalette.line
    }
}
