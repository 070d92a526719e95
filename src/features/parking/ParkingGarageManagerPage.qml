pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Parking

// The parking garage manager: one building's spaces, assignments and vehicle documents, read
// from the cloud when the page opens. Without the right to manage it shows only one sentence.
// Busy holds every control that starts a change; loading hides the building's content and
// holds the building choice.
Item {
    id: root
    objectName: "parkingGarageManagerPage"

    property bool canManage: false

    // "BACK TO REPORTS".
    signal back()

    readonly property alias pageState: page

    ParkingGarageManagerPageState {
        id: page
        canManage: root.canManage
        onNotice: (text, ms) => notice.show(text, ms)
    }

    Connections {
        target: page.documents
        function onExpiryRequested(range) { expiryPickerSlot.dialog().ask(range) }
    }

    Component.onCompleted: {
        if (root.canManage)
            page.start()
    }

    Rectangle {
        anchors.fill: parent
        color: AppPalette.canvas
    }

    Text {
        objectName: "parkingManagersOnly"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 520)
        visible: !root.canManage
        text: AppText.parkManagersOnly
        color: AppPalette.slate
        font.pixelSize: 16
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
    }

    Flickable {
        id: flick
        objectName: "parkingScroller"
        anchors.fill: parent
        visible: root.canManage
        clip: true
        contentWidth: width
        contentHeight: column.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: (flick.width - width) / 2
            y: 16
            width: Math.min(flick.width - 48, 1200)
            spacing: 16

            AppButton {
                objectName: "backToReportsButton"
                Layout.alignment: Qt.AlignLeft
                kind: "text"
                iconName: "arrow_back_rounded"
                text: AppText.parkBackCaps
                onClicked: root.back()
            }

            AppPageHeader {
                Layout.fillWidth: true
                title: AppText.centerParkingTitle
                subtitle: AppText.parkSubtitle
                icon: "local_parking_rounded"
                color: AppPalette.brandBlue
            }

            KitCard {
                objectName: "buildingCard"
                Layout.fillWidth: true
                implicitHeight: buildingRow.implicitHeight + 32
                RowLayout {
                    id: buildingRow
                    anchors.fill: parent
                    anchors.margins: 16
                    spacing: 12
                    AppDropdown {
                        objectName: "buildingChoice"
                        Layout.fillWidth: true
                        label: AppText.parkBuildingLabel
                        items: page.buildings
                        value: page.selectedBuildingId
                        enabledField: !page.loading && !page.busy
                        onChosen: (v) => page.chooseBuilding(v)
                    }
                    AppIconButton {
                        objectName: "renameBuildingButton"
                        Layout.alignment: Qt.AlignBottom
                        enabled: !page.loading && !page.busy && page.selectedBuildingId !== ""
                        iconName: "edit_rounded"
                        tip: AppText.parkRenameTip
                        onClicked: renameDialogSlot.dialog().openWith(page.selectedBuildingName())
                    }
                    AppButton {
                        objectName: "refreshButton"
                        Layout.alignment: Qt.AlignBottom
                        kind: "outlined"
                        dense: true
                        enabled: !page.loading && !page.busy
                        iconName: "refresh_rounded"
                        text: AppText.parkRefreshCaps
                        onClicked: page.refresh()
                    }
                }
            }

            Rectangle {
                objectName: "parkingErrorCard"
                Layout.fillWidth: true
                visible: page.error !== ""
                implicitHeight: errorText.implicitHeight + 28
                radius: 14
                color: AppPalette.alpha(AppPalette.danger, 0.1)
                DataText {
                    id: errorText
                    objectName: "parkingError"
                    anchors.fill: parent
                    anchors.margins: 14
                    text: page.error
                    color: AppPalette.danger
                    font.pixelSize: 14
                    wrapMode: Text.Wrap
                }
            }

            BusyIndicator {
                objectName: "parkingProgress"
                Layout.alignment: Qt.AlignHCenter
                visible: page.loading
                running: visible
            }

            KitCard {
                objectName: "noBuildingsCard"
                Layout.fillWidth: true
                visible: !page.loading && !page.hasBuildings
                implicitHeight: 64
                Text {
                    anchors.fill: parent
                    anchors.margins: 20
                    verticalAlignment: Text.AlignVCenter
                    text: AppText.parkNoBuildings
                    color: AppPalette.slate
                    font.pixelSize: 15
                    wrapMode: Text.Wrap
                }
            }

            ColumnLayout {
                objectName: "parkingContent"
                Layout.fillWidth: true
                // Nothing of another building shows under the one chosen until it is read.
                visible: !page.loading && page.hasBuildings && page.shownHolds
                spacing: 16

                KitCard {
                    objectName: "summaryCard"
                    Layout.fillWidth: true
                    implicitHeight: summary.implicitHeight + 32
                    Flow {
                        id: summary
                        x: 16
                        y: 16
                        width: parent.width - 32
                        spacing: 12
                        Text {
                            textFormat: Text.PlainText
                            objectName: "spacesLine"
                            height: 44
                            verticalAlignment: Text.AlignVCenter
                            text: page.spacesLine
                            color: AppPalette.ink
                            font.pixelSize: 18
                            font.weight: Font.Black
                        }
                        Item {
                            width: availablePill.implicitWidth
                            height: 44
                            ParkingPill {
                                id: availablePill
                                objectName: "availablePill"
                                anchors.verticalCenter: parent.verticalCenter
                                text: page.availableLine
                                tone: AppPalette.teal
                            }
                        }
                        Item {
                            width: assignedPill.implicitWidth
                            height: 44
                            ParkingPill {
                                id: assignedPill
                                objectName: "assignedPill"
                                anchors.verticalCenter: parent.verticalCenter
                                text: page.assignedLine
                                tone: AppPalette.brandBlue
                            }
                        }
                        AppButton {
                            objectName: "addSpaceButton"
                            dense: true
                            enabled: !page.busy && page.shownHolds
                            iconName: "add_rounded"
                            text: AppText.parkAddSpaceCaps
                            onClicked: addSpaceDialogSlot.dialog().openNew()
                        }
                        AppButton {
                            objectName: "savePdfButton"
                            dense: true
                            kind: "outlined"
                            enabled: !page.busy && page.shownHolds
                            iconName: "picture_as_pdf_rounded"
                            text: AppText.parkSavePdfCaps
                            onClicked: page.savePdf()
                        }
                    }
                }

                ParkingGaragePlanCard {
                    Layout.fillWidth: true
                    pageState: page
                }

                Text {
                    text: AppText.parkSpacesTitle
                    color: AppPalette.ink
                    font.pixelSize: 18
                    font.weight: Font.Black
                }

                KitCard {
                    objectName: "noSpacesCard"
                    Layout.fillWidth: true
                    visible: page.spaceCards.count === 0
                    implicitHeight: 64
                    Text {
                        anchors.fill: parent
                        anchors.margins: 20
                        verticalAlignment: Text.AlignVCenter
                        text: AppText.parkNoSpaces
                        color: AppPalette.slate
                        font.pixelSize: 15
                        wrapMode: Text.Wrap
                    }
                }

                Repeater {
                    objectName: "spaceCards"
                    model: page.spaceCards
                    ParkingSpaceCard {
                        id: spaceCard
                        // The card's roles, handed whole to the card.
                        required property var row
                        objectName: "spaceCard_" + spaceCard.row.label
                        Layout.fillWidth: true
                        card: spaceCard.row
                        busy: page.busy
                        onAssignRequested: (spaceId) => assignDialogSlot.dialog().openFor(spaceId, spaceCard.row.label)
                        onVehicleRequested: (id) => vehicleDialogSlot.dialog().openWith(id, page.vehicleFields(id))
                        onEndRequested: (id) => page.endAssignment(id)
                        onDownloadRequested: (id) => page.documents.downloadDocument(id)
                        onUploadRequested: (id, type, capture) => page.documents.uploadDocument(id, type, capture)
                    }
                }

                Text {
                    objectName: "privacyNote"
                    Layout.fillWidth: true
                    text: AppText.parkPrivacyNote
                    color: AppPalette.slate
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                }
            }
        }
    }

    DialogSlot {
        id: addSpaceDialogSlot
        sourceComponent: Component {
            ParkingAddSpaceDialog {
                onAdded: (label, accessible, near) => page.addSpace(label, accessible, near)
            }
        }
    }

    DialogSlot {
        id: renameDialogSlot
        sourceComponent: Component {
            ParkingRenameDialog {
                onSaved: (name) => page.renameBuilding(name)
            }
        }
    }

    DialogSlot {
        id: assignDialogSlot
        sourceComponent: Component {
            ParkingAssignDialog {
                residents: page.residentChoices
                colors: page.vehicleColors
                onAssigned: (spaceId, draft) => page.assignSpace(spaceId, draft)
            }
        }
    }

    DialogSlot {
        id: vehicleDialogSlot
        sourceComponent: Component {
            ParkingVehicleDialog {
                colors: page.vehicleColors
                onSaved: (id, model, plate, color) => page.saveVehicle(id, model, plate, color)
            }
        }
    }

    DialogSlot {
        id: expiryPickerSlot
        sourceComponent: Component {
            AppDatePicker {
                id: expiryPicker
                objectName: "expiryPicker"
                languageCode: AppText.languageCode
                helpText: AppText.parkExpiryHelp

                property bool answered: true

                function ask(range) {
                    firstDate = new Date(range.firstDate.year, range.firstDate.month - 1, range.firstDate.day)
                    lastDate = new Date(range.lastDate.year, range.lastDate.month - 1, range.lastDate.day)
                    answered = false
                    openAt(new Date(range.initialDate.year, range.initialDate.month - 1, range.initialDate.day))
                }
                onPicked: (year, month, day) => {
                    if (answered)
                        return
                    answered = true
                    page.documents.answerExpiry(true, year, month, day)
                }
                onClosed: {
                    if (answered)
                        return
                    answered = true
                    page.documents.answerExpiry(false, 0, 0, 0)
                }
            }
        }
    }

    StillCameraDialog {
        objectName: "documentPhotoDialog"
        camera: page.documents.camera
        title: AppText.parkPhotoTitle
        cancelText: AppText.cancelLabel
        captureText: AppText.parkTakePicture
        previewSize: Qt.size(600, 390)
    }

    AppNoticeBar {
        id: notice
        objectName: "parkingNotice"
    }
}
