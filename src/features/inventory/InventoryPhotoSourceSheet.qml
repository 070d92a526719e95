pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Inventory

// Where a photo comes from: "Take photo" or "Choose photo", in a sheet at the bottom of the
// window. Dismissed without a choice, it chooses nothing ("").
Popup {
    id: sheet
    objectName: "inventoryPhotoSource"

    property string choice

    signal chosen(string source)

    function pick(source) {
        choice = source
        close()
    }

    parent: Overlay.overlay
    modal: true
    x: 0
    y: parent ? parent.height - height : 0
    width: parent ? parent.width : 400
    padding: 0
    topPadding: 8
    bottomPadding: 8
    onAboutToShow: choice = ""
    onClosed: chosen(choice)

    background: Rectangle {
        color: "white"
        radius: 12
    }

    // The content is a plain property: `contentItem` is deferred, and ids inside would make it
    // immediate anyway.
    contentItem: sheet.content
    property Item content: ColumnLayout {
        spacing: 0
        Repeater {
            model: [
                { source: "camera", icon: "photo_camera", label: AppText.invTakePhoto },
                { source: "library", icon: "photo_library", label: AppText.invChoosePhoto }
            ]
            ItemDelegate {
                id: entry
                required property var modelData
                required property int index
                objectName: "inventoryPhotoSource" + index
                Layout.fillWidth: true
                implicitHeight: 56
                onClicked: sheet.pick(entry.modelData.source)
                contentItem: RowLayout {
                    spacing: 24
                    MaterialIcon {
                        name: entry.modelData.icon
                        color: AppPalette.slate
                    }
                    Text {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: entry.modelData.label
                        color: AppPalette.ink
                        font.pixelSize: 16
                    }
                }
            }
        }
    }
}
