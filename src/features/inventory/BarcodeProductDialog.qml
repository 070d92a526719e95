import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Inventory

// "Barcode Scanned": the scanned product's picture and what is known of it, and its fields to
// complete before "ADD TO INVENTORY". Shown while the page holds its state; a tap outside does
// not close it.
AppDialog {
    id: dialog
    objectName: "barcodeProductDialog"

    required property BarcodeProductDialogState form

    maxWidth: 760
    padding: 0
    closePolicy: Popup.NoAutoClose
    // Left without adding (its CANCEL, or Escape once something was typed or chosen): the page
    // drops the scanned product, which closes the dialog.
    dismiss: () => dialog.form.cancel()
    height: parent ? Math.min(implicitHeight, parent.height - 32) : implicitHeight
    Component.onCompleted: {
        open()
        form.loadPicture()
        if (form.notFound)
            nameField.forceActiveFocus()
    }

    header: InventoryDialogTitle { text: AppText.invBarcodeScannedTitle }

    content: ScrollView {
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
                spacing: 16
                Rectangle {
                    Layout.preferredWidth: 150
                    Layout.preferredHeight: 150
                    Layout.alignment: Qt.AlignTop
                    radius: 12
                    color: AppPalette.hoverFill
                    clip: true
                    Image {
                        id: picture
                        objectName: "barcodeProductPicture"
                        anchors.fill: parent
                        source: dialog.form.picture
                        fillMode: Image.PreserveAspectFit
                        asynchronous: true
                        sourceSize.width: 300
                    }
                    BusyIndicator {
                        anchors.centerIn: parent
                        visible: dialog.form.pictureLoading
                        running: visible
                    }
                    MaterialIcon {
                        objectName: "barcodeProductNoPicture"
                        anchors.centerIn: parent
                        visible: !dialog.form.pictureLoading
                                 && (dialog.form.picture === "" || picture.status === Image.Error)
                        name: "image_not_supported"
                        size: 48
                        color: AppPalette.slate
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    spacing: 6
                    DataText {
                        objectName: "barcodeProductHeaderName"
                        Layout.fillWidth: true
                        text: dialog.form.headerName
                        color: AppPalette.ink
                        font.pixelSize: 20
                        font.weight: Font.Bold
                        wrapMode: Text.Wrap
                    }
                    DataText {
                        Layout.fillWidth: true
                        text: dialog.form.barcodeLine
                        color: AppPalette.slate
                        font.pixelSize: 14
                        wrapMode: Text.Wrap
                    }
                    DataText {
                        Layout.fillWidth: true
                        visible: text !== ""
                        text: dialog.form.brandLine
                        color: AppPalette.slate
                        font.pixelSize: 14
                        wrapMode: Text.Wrap
                    }
                    DataText {
                        Layout.fillWidth: true
                        visible: text !== ""
                        text: dialog.form.sourceLine
                        color: AppPalette.slate
                        font.pixelSize: 14
                        wrapMode: Text.Wrap
                    }
                }
            }

            Rectangle {
                objectName: "barcodeProductNotFound"
                Layout.fillWidth: true
                visible: dialog.form.notFound
                implicitHeight: notFoundText.implicitHeight + 24
                radius: 12
                color: AppPalette.alpha(AppPalette.brandBlue, 0.06)
                border.width: 1
                border.color: AppPalette.blueLine
                Text {
                    id: notFoundText
                    anchors.fill: parent
                    anchors.margins: 12
                    text: AppText.invNotFoundNotice
                    color: AppPalette.ink
                    font.pixelSize: 14
                    wrapMode: Text.Wrap
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                InventoryEditorField {
                    id: nameField
                    objectName: "barcodeProductName"
                    label: AppText.invProductNameLabel + " *"
                    value: dialog.form.productName
                    onEdited: (text) => dialog.form.productName = text
                }
                InventoryEditorField {
                    objectName: "barcodeProductBrand"
                    label: AppText.invBrand
                    value: dialog.form.brand
                    onEdited: (text) => dialog.form.brand = text
                }
            }
            InventoryEditorField {
                objectName: "barcodeProductDescription"
                label: AppText.descriptionLabel
                lines: 2
                maxLines: 4
                value: dialog.form.description
                onEdited: (text) => dialog.form.description = text
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                InventoryEditorField {
                    objectName: "barcodeProductCategory"
                    label: AppText.ownRequestCategory
                    value: dialog.form.category
                    onEdited: (text) => dialog.form.category = text
                }
                InventoryEditorField {
                    objectName: "barcodeProductQuantity"
                    label: AppText.invQuantityToAddLabel + " *"
                    decimal: true
                    value: dialog.form.quantity
                    onEdited: (text) => dialog.form.quantity = text
                }
                InventoryEditorField {
                    objectName: "barcodeProductUnit"
                    label: AppText.invUnitShortLabel
                    value: dialog.form.unit
                    onEdited: (text) => dialog.form.unit = text
                }
            }
            InventoryEditorField {
                objectName: "barcodeProductLocation"
                label: AppText.invLocationLabel
                value: dialog.form.location
                onEdited: (text) => dialog.form.location = text
            }
            InventoryEditorField {
                objectName: "barcodeProductNotes"
                label: AppText.notes
                lines: 2
                maxLines: 4
                value: dialog.form.notes
                onEdited: (text) => dialog.form.notes = text
            }
            Item { Layout.preferredHeight: 4 }
        }
    }

    footer: Item {
        implicitHeight: buttons.implicitHeight + 32
        AppNoticeBar {
            id: notice
            objectName: "barcodeProductNotice"
            // Above the footer, so the buttons stay in reach while it shows.
            anchors.bottom: parent.top
            anchors.bottomMargin: 8
        }
        Connections {
            target: dialog.form
            function onNotice(text, ms) { notice.show(text, ms) }
        }
        RowLayout {
            id: buttons
            anchors.right: parent.right
            anchors.rightMargin: 24
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            AppButton {
                objectName: "barcodeProductCancel"
                kind: "text"
                dense: true
                text: AppText.cancelCaps
                onClicked: dialog.leave()
            }
            AppButton {
                objectName: "barcodeProductAdd"
                dense: true
                iconName: "add"
                text: AppText.invAddToInventoryCaps
                onClicked: dialog.form.confirm()
            }
        }
    }
}
