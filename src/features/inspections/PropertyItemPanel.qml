import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Inspections

// One item of a common area: its name and status, the notes field and its photos.
Rectangle {
    id: root

    required property PropertyInspectionPageState pageState
    required property string area
    required property int position
    // Re-read from the state whenever its items change.
    readonly property int revision: root.pageState.revision
    readonly property string status: root.revision >= 0 ? root.pageState.status(root.area, root.position) : ""
    readonly property var photos: root.revision >= 0 ? root.pageState.photoUrls(root.area, root.position) : []

    objectName: "item-" + area + "-" + position
    implicitHeight: column.implicitHeight + 24
    radius: 10
    color: AppPalette.canvas

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 12
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            DataText {
                objectName: root.objectName + "-name"
                Layout.fillWidth: true
                text: root.revision >= 0 ? root.pageState.itemName(root.area, root.position) : ""
                color: AppPalette.ink
                font.pixelSize: 14
                font.weight: Font.Bold
                wrapMode: Text.Wrap
            }
            AppDropdown {
                objectName: root.objectName + "-status"
                // A layout of filling parts fills by default; the name takes the rest.
                Layout.fillWidth: false
                Layout.preferredWidth: 170
                items: root.pageState.statusChoices
                value: root.status
                onChosen: (value) => root.pageState.setStatus(root.area, root.position, value)
            }
        }
        AppTextField {
            objectName: root.objectName + "-notes"
            Layout.fillWidth: true
            label: AppText.piNotes
            fontSize: 13
            text: root.pageState.notes(root.area, root.position)
            onTextEdited: root.pageState.setNotes(root.area, root.position, text)
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            AppButton {
                objectName: root.objectName + "-take"
                dense: true
                kind: "filled"
                brand: AppPalette.steelBlue
                iconName: "photo_camera"
                text: AppText.takePhotoCaps
                // Finding and opening the camera can take seconds: the ring shows at once.
                busy: root.pageState.cameraStarting
                enabled: !root.pageState.cameraStarting
                onClicked: root.pageState.takePhoto(root.area, root.position)
            }
            AppButton {
                objectName: root.objectName + "-add"
                dense: true
                kind: "outlined"
                brand: AppPalette.steelBlue
                iconName: "photo_library"
                text: AppText.piAddPhotos
                onClicked: root.pageState.addPhotos(root.area, root.position)
            }
            Text {
                textFormat: Text.PlainText
                objectName: root.objectName + "-photoLabel"
                Layout.fillWidth: true
                visible: root.photos.length > 0
                text: root.revision >= 0 ? root.pageState.photoLabel(root.area, root.position) : ""
                color: AppPalette.slate
                font.pixelSize: 13
            }
        }
        ListView {
            objectName: root.objectName + "-photos"
            Layout.fillWidth: true
            implicitHeight: 74
            visible: root.photos.length > 0
            orientation: ListView.Horizontal
            spacing: 8
            clip: true
            model: root.photos
            delegate: Item {
                id: thumb
                required property string modelData
                width: 92
                height: 74
                Image {
                    id: picture
                    anchors.fill: parent
                    source: thumb.modelData
                    sourceSize.width: 184
                    sourceSize.height: 148
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                }
                Rectangle {
                    anchors.fill: parent
                    visible: picture.status === Image.Error
                    radius: 8
                    color: AppPalette.line
                    MaterialIcon {
                        anchors.centerIn: parent
                        name: "broken_image"
                        size: 26
                        color: AppPalette.slate
                    }
                }
            }
        }
    }
}
