pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Inventory

// The item editor, new or edited, for both inventories: the item's fields, its status, its photos
// and, for tools, reading an equipment label into the item. "SAVE ITEM" hands the built item on
// (saved); "CANCEL", Escape and a press beside it give nothing. Make one per opening.
AppDialog {
    id: dialog
    objectName: "inventoryEditorDialog"

    readonly property alias form: form

    signal saved(InventoryEditorDialogState form)

    maxWidth: 760
    padding: 0
    topPadding: 0
    height: parent ? Math.min(implicitHeight, parent.height - 32) : implicitHeight
    onClosed: form.close()

    InventoryEditorDialogState {
        id: form
        onNotice: (text, ms) => notice.show(text, ms)
        onSaved: {
            dialog.saved(form)
            dialog.close()
        }
        onPhotoSourceRequested: sourceSheet.open()
        onPhotosEdited: dialog.markTyped()
        onOcrResultRequested: (text) => labelDialogs.showResult(text)
        onOcrSetupRequested: labelDialogs.showSetup()
        onManualTextRequested: (text) => labelDialogs.showManual(text)
    }

    header: DataText {
        objectName: "inventoryEditorTitle"
        padding: 24
        bottomPadding: 8
        text: form.title
        color: AppPalette.ink
        font.pixelSize: 22
        font.weight: Font.Bold
    }

    // Its own children join the content item: given as `content`, the content item would be
    // bound in only after they were placed. The ids inside make this assignment immediate.
    contentItem: ScrollView { // qmllint disable deferred-property-id
        id: scroll
        clip: true
        contentWidth: availableWidth
        implicitHeight: body.implicitHeight + 8

        ColumnLayout {
            id: body
            x: 24
            width: scroll.availableWidth - 48
            spacing: 12

            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                InventoryEditorField {
                    objectName: "inventoryEditorName"
                    label: AppText.invItemNameLabel
                    iconName: "inventory_2"
                    value: form.name
                    onEdited: (text) => form.name = text
                }
                InventoryEditorField {
                    objectName: "inventoryEditorCategory"
                    label: AppText.ownRequestCategory
                    iconName: "category"
                    value: form.category
                    onEdited: (text) => form.category = text
                }
            }
            InventoryEditorField {
                objectName: "inventoryEditorDescription"
                label: AppText.descriptionLabel
                lines: 2
                maxLines: 4
                value: form.description
                onEdited: (text) => form.description = text
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                InventoryEditorField {
                    objectName: "inventoryEditorBrand"
                    label: AppText.invBrandManufacturerLabel
                    value: form.brand
                    onEdited: (text) => form.brand = text
                }
                InventoryEditorField {
                    objectName: "inventoryEditorModel"
                    label: AppText.invModel
                    value: form.model
                    onEdited: (text) => form.model = text
                }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                InventoryEditorField {
                    objectName: "inventoryEditorSerial"
                    label: AppText.invSerialNumber
                    value: form.serial
                    onEdited: (text) => form.serial = text
                }
                InventoryEditorField {
                    objectName: "inventoryEditorAssetTag"
                    label: AppText.invAssetTag
                    value: form.assetTag
                    onEdited: (text) => form.assetTag = text
                }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                InventoryEditorField {
                    objectName: "inventoryEditorQuantity"
                    label: AppText.invQuantity
                    decimal: true
                    value: form.quantity
                    onEdited: (text) => form.quantity = text
                }
                InventoryEditorField {
                    objectName: "inventoryEditorUnit"
                    label: AppText.invUnitLabel
                    value: form.unit
                    onEdited: (text) => form.unit = text
                }
                InventoryEditorField {
                    objectName: "inventoryEditorLocation"
                    label: AppText.invLocationLabel
                    value: form.location
                    onEdited: (text) => form.location = text
                }
            }
            AppDropdown {
                objectName: "inventoryEditorStatus"
                Layout.fillWidth: true
                label: form.statusLabel
                items: form.statusItems
                value: form.shownStatus
                onChosen: (value) => form.pickStatus(value)
            }
            InventoryEditorField {
                objectName: "inventoryEditorNotes"
                label: AppText.invNotesLabel
                lines: 3
                maxLines: 6
                value: form.notes
                onEdited: (text) => form.notes = text
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                AppButton {
                    objectName: "inventoryEditorAddPhoto"
                    kind: "outlined"
                    dense: true
                    iconName: "photo_camera"
                    text: AppText.addPhoto
                    enabled: !form.scanning
                    background: Rectangle {
                        radius: 12
                        color: AppPalette.alpha(AppPalette.brandBlue, form.scanning ? 0.05 : 0.12)
                    }
                    onClicked: form.addPhoto(false)
                }
                AppButton {
                    objectName: "inventoryEditorScanLabel"
                    visible: form.isTool
                    kind: "outlined"
                    dense: true
                    iconName: "document_scanner"
                    text: form.scanning ? AppText.invScanningCaps : AppText.invScanLabelCaps
                    enabled: !form.scanning
                    onClicked: form.addPhoto(true)
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "inventoryEditorPhotoCount"
                    visible: form.photos.length > 0
                    text: form.photoCountText
                    color: AppPalette.brandBlue
                    font.pixelSize: 14
                    font.weight: Font.Bold
                }
                Item { Layout.fillWidth: true }
            }

            ListView {
                objectName: "inventoryEditorPhotos"
                Layout.fillWidth: true
                Layout.preferredHeight: 86
                visible: form.photos.length > 0
                orientation: ListView.Horizontal
                spacing: 8
                clip: true
                model: form.photoUrls
                delegate: Rectangle {
                    id: tile
                    required property string modelData
                    required property int index
                    width: 108
                    height: 86
                    radius: 10
                    color: AppPalette.hoverFill
                    clip: true
                    Image {
                        id: picture
                        anchors.fill: parent
                        source: tile.modelData
                        fillMode: Image.PreserveAspectCrop
                        asynchronous: true
                        sourceSize.width: 216
                    }
                    MaterialIcon {
                        anchors.centerIn: parent
                        visible: picture.status === Image.Error
                        name: "broken_image"
                        color: AppPalette.slate
                    }
                    Rectangle {
                        objectName: "inventoryEditorRemovePhoto" + tile.index
                        anchors.top: parent.top
                        anchors.right: parent.right
                        anchors.margins: 4
                        width: 24
                        height: 24
                        radius: 12
                        color: AppPalette.alpha("black", 0.65)
                        MaterialIcon {
                            anchors.centerIn: parent
                            name: "close"
                            size: 16
                            color: "white"
                        }
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: dialog.form.removePhoto(tile.index)
                        }
                    }
                }
            }

            Rectangle {
                objectName: "inventoryEditorScannedCard"
                Layout.fillWidth: true
                visible: form.hasScannedText
                implicitHeight: scannedRow.implicitHeight + 24
                radius: 12
                color: AppPalette.alpha(AppPalette.brandBlue, 0.06)
                border.width: 1
                border.color: AppPalette.blueLine
                RowLayout {
                    id: scannedRow
                    anchors.fill: parent
                    anchors.margins: 12
                    spacing: 10
                    MaterialIcon {
                        Layout.alignment: Qt.AlignTop
                        name: "document_scanner"
                        color: AppPalette.brandBlue
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 4
                        Text {
                            text: AppText.invScannedLabelTitle
                            color: AppPalette.ink
                            font.pixelSize: 14
                            font.weight: Font.Bold
                        }
                        ScrollView {
                            Layout.fillWidth: true
                            Layout.preferredHeight: Math.min(120, scannedText.implicitHeight)
                            clip: true
                            TextEdit {
                                id: scannedText
                                objectName: "inventoryEditorScannedText"
                                width: parent ? parent.width : 0
                                text: form.scannedText
                                textFormat: TextEdit.PlainText
                                readOnly: true
                                selectByMouse: true
                                wrapMode: TextEdit.Wrap
                                color: AppPalette.slate
                                font.pixelSize: 13
                            }
                        }
                    }
                    AppButton {
                        objectName: "inventoryEditorRescan"
                        Layout.alignment: Qt.AlignTop
                        kind: "text"
                        dense: true
                        iconName: "refresh"
                        text: AppText.invRescanCaps
                        enabled: !form.scanning
                        onClicked: form.scanExistingPhoto()
                    }
                }
            }
            Item { Layout.preferredHeight: 4 }
        }
    }

    footer: Item {
        implicitHeight: buttons.implicitHeight + 32
        AppNoticeBar {
            id: notice
            objectName: "inventoryEditorNotice"
            // Above the footer, so the buttons stay in reach while it shows.
            anchors.bottom: parent.top
            anchors.bottomMargin: 8
        }
        RowLayout {
            id: buttons
            anchors.right: parent.right
            anchors.rightMargin: 24
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            AppButton {
                objectName: "inventoryEditorCancel"
                kind: "text"
                dense: true
                text: AppText.cancelCaps
                onClicked: dialog.leave()
            }
            AppButton {
                objectName: "inventoryEditorSave"
                dense: true
                iconName: "save"
                text: AppText.invSaveItemCaps
                onClicked: form.save()
            }
        }
    }

    InventoryPhotoSourceSheet {
        id: sourceSheet
        onChosen: (source) => form.choosePhotoSource(source)
    }

    InventoryLabelDialogs {
        id: labelDialogs
        form: form
    }

    StillCameraDialog {
        objectName: "inventoryEditorCamera"
        camera: form.camera
        title: AppText.invTakeInventoryPhoto
        cancelText: AppText.cancelCaps
        captureText: AppText.piCapture
        previewSize: form.previewSize(parent ? parent.width : 800, parent ? parent.height : 600)
    }
}
