pragma ComponentBehavior: Bound
import QtQuick
import Korvalinde.Ui
import Korvalinde.Inspections

// An item's photos in capture order, 78 by 78, scrolling sideways; a file that cannot be shown
// is a tile with a broken-image icon.
ListView {
    id: root

    property var photos: []

    implicitHeight: 78
    orientation: ListView.Horizontal
    spacing: 8
    clip: true
    model: root.photos
    delegate: Item {
        id: thumb
        required property string modelData
        required property int index
        objectName: root.objectName + "-" + index
        width: 78
        height: 78

        Image {
            id: picture
            anchors.fill: parent
            source: thumb.modelData
            sourceSize.width: 156
            sourceSize.height: 156
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
        }
        Rectangle {
            objectName: thumb.objectName + "-broken"
            anchors.fill: parent
            visible: picture.status === Image.Error
            radius: 8
            color: AppPalette.brokenTile
            MaterialIcon {
                anchors.centerIn: parent
                name: "broken_image"
                size: 28
                color: AppPalette.slate
            }
        }
    }
}
