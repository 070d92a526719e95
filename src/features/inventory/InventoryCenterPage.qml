import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Inventory

// The inventory center: both inventories as tabs over one list of item cards, with search,
// adding, editing, deleting and the open tab's Excel and PDF exports. The type chooses the first
// tab once, when the page opens. No control is ever disabled.
Item {
    id: root
    objectName: "inventoryCenterPage"

    property string inventoryType: "Cleaning Supplies"

    readonly property alias pageState: page

    InventoryCenterPageState {
        id: page
        inventoryType: root.inventoryType
        onNotice: (text, ms) => notice.show(text, ms)
        onEditorRequested: (id, type) => {
            const editor = editorComponent.createObject(root)
            page.prepareEditor(editor.form, id, type)
            editor.open()
        }
        onScannerRequested: (cameraId, cameraName) => scannerComponent.createObject(root, {
            cameraId: cameraId, cameraName: cameraName
        })
        onScanFailed: (text) => scanFailedSlot.dialog().ask(text)
    }

    Rectangle {
        anchors.fill: parent
        color: AppPalette.canvas
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        AppBar {
            Layout.fillWidth: true
            showBack: false
            leadingMargin: 16
            titleName: "inventoryTitle"
            title: AppText.invCenterTitle
            AppIconButton {
                objectName: "inventoryExcelAction"
                iconName: "grid_on"
                tip: AppText.invSaveExcelTip
                onClicked: page.exportExcel()
            }
            AppIconButton {
                objectName: "inventoryRefreshAction"
                iconName: "refresh"
                tip: AppText.amRefresh
                onClicked: page.reload()
            }
        }

        TabBar {
            id: tabs
            objectName: "inventoryTabs"
            Layout.fillWidth: true
            currentIndex: page.currentTab
            // The page follows once the switch has settled.
            onCurrentIndexChanged: page.currentTab = currentIndex
            background: Rectangle { color: "white" }
            Material.accent: AppPalette.brandBlue

            Repeater {
                model: [
                    { icon: "cleaning_services", label: AppText.invCleaningSupplies },
                    { icon: "handyman", label: AppText.invMaintenanceTools }
                ]
                TabButton {
                    id: tab
                    required property var modelData
                    required property int index
                    objectName: "inventoryTab" + index
                    contentItem: Row {
                        spacing: 8
                        MaterialIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: tab.modelData.icon
                            size: 20
                            color: tab.checked ? AppPalette.brandBlue : AppPalette.slate
                        }
                        Text {
                            textFormat: Text.PlainText
                            anchors.verticalCenter: parent.verticalCenter
                            text: tab.modelData.label
                            color: tab.checked ? AppPalette.brandBlue : AppPalette.slate
                            font.pixelSize: 14
                            font.weight: Font.Bold
                        }
                    }
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                objectName: "inventoryProgress"
                anchors.centerIn: parent
                visible: page.loading
                running: visible
            }

            AppListView {
                id: list
                objectName: "inventoryList"
                anchors.fill: parent
                visible: !page.loading
                clip: true
                spacing: 12
                topMargin: 16
                bottomMargin: 96
                model: page.items
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}

                readonly property real cardWidth: Math.min(width - 32, 1100)

                // Unqualified below: the header, made by this Qt's list view in a context of its
                // own, refuses a bound component, so this file's components stay unbound.
                // qmllint disable unqualified
                header: Item {
                    width: list.width
                    height: headerCard.height + 12
                    InventoryListHeader {
                        id: headerCard
                        x: (list.width - width) / 2
                        width: list.cardWidth
                        pageState: page
                    }
                }

                delegate: InventoryItemCard {
                    x: (list.width - width) / 2
                    width: list.cardWidth
                    onEditRequested: (id) => page.editItem(id)
                    onDeleteRequested: (id) => deleteDialogSlot.dialog().ask(id)
                }

                footer: Item {
                    width: list.width
                    height: page.shownCount === 0 ? emptyCard.height + 12 : 0
                    InventoryEmptyCard {
                        id: emptyCard
                        x: (list.width - width) / 2
                        y: 12
                        width: list.cardWidth
                        visible: page.shownCount === 0
                        toolsTab: page.currentTab === 1
                        onAddRequested: page.addItem()
                    }
                }
                // qmllint enable unqualified
            }

            AppButton {
                objectName: "inventoryAddButton"
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 20
                height: 52
                iconName: page.currentTab === 0 ? "document_scanner" : "add"
                text: page.currentTab === 0 ? AppText.invScanProductCaps : AppText.invAddItemCaps
                onClicked: page.addItem()
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 72
            color: "white"
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                height: 1
                color: AppPalette.line
            }
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                spacing: 12
                AppButton {
                    objectName: "inventorySaveExcel"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    kind: "outlined"
                    iconName: "grid_on"
                    text: AppText.invSaveExcelCaps
                    // An export takes a moment to build and write: the ring shows at once.
                    busy: page.busy
                    enabled: !page.busy && page.shownHolds
                    onClicked: page.exportExcel()
                }
                AppButton {
                    objectName: "inventorySavePdf"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    kind: "outlined"
                    iconName: "picture_as_pdf"
                    text: AppText.savePdfCaps
                    // An export takes a moment to build and write: the ring shows at once.
                    busy: page.busy
                    enabled: !page.busy && page.shownHolds
                    onClicked: page.exportPdf()
                }
            }
        }
    }

    // Unqualified inside: this file's components stay unbound for its list's header, so the
    // dialogs and scanner reach the page's ids by name.
    // qmllint disable unqualified
    DialogSlot {
        id: deleteDialogSlot
        sourceComponent: Component {
            InventoryDeleteDialog {
                pageState: page
                onConfirmed: (id) => page.remove(id)
            }
        }
    }

    Component {
        id: editorComponent
        InventoryEditorDialog {
            onSaved: (form) => page.editorSaved(form)
            onClosed: destroy()
        }
    }

    Component {
        id: scannerComponent
        LiveBarcodeScannerDialog {
            id: scanner
            onScanned: (code) => page.scannerClosed(code)
            onDismissed: page.scannerClosed("")
            Component.onCompleted: scanner.openFor(scanner.cameraId, scanner.cameraName)
            onClosed: scanner.destroy()
        }
    }

    Component {
        id: productComponent
        BarcodeProductDialog {
            form: page.productDialog
        }
    }
    // qmllint enable unqualified

    Loader {
        active: page.productDialog !== null
        sourceComponent: productComponent
    }

    StillCameraDialog {
        objectName: "productPhotoCamera"
        camera: page.productCamera
        title: AppText.invTakeProductPhoto
        titleIcon: "photo_camera"
        cancelText: AppText.invSkipPhotoCaps
        captureText: AppText.invTakePictureCaps
        previewSize: page.productPreviewSize(root.width, root.height)
    }

    // Unqualified inside: unbound as the components above, so the dialog reaches the page's ids
    // by name.
    // qmllint disable unqualified
    DialogSlot {
        id: scanFailedSlot
        sourceComponent: Component {
            AppDialog {
                id: scanFailed
                objectName: "inventoryScanFailed"
                property string text
                function ask(text) {
                    scanFailed.text = text
                    open()
                }
                header: InventoryDialogTitle { text: AppText.invScanFailedTitle; iconName: "" }
                contentItem: DataText {
                    objectName: "inventoryScanFailedText"
                    text: scanFailed.text
                    color: AppPalette.ink
                    font.pixelSize: 15
                    wrapMode: Text.Wrap
                }
                footer: InventoryDialogButtons {
                    AppButton {
                        objectName: "inventoryScanFailedClose"
                        kind: "text"
                        dense: true
                        text: AppText.closeCaps
                        onClicked: scanFailed.close()
                    }
                    AppButton {
                        objectName: "inventoryScanFailedAddManually"
                        kind: "text"
                        dense: true
                        text: AppText.invAddManuallyCaps
                        onClicked: {
                            scanFailed.close()
                            page.addItemManually()
                        }
                    }
                }
            }
        }
    }
    // qmllint enable unqualified

    AppNoticeBar {
        id: notice
        objectName: "inventoryNotice"
        anchors.bottomMargin: 88
    }
}
