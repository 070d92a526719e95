pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Parking

// One parking space: its label and status, its features, and either the way to assign it or
// its assignment (resident, vehicle, access needs, the three documents, the way to end it).
KitCard {
    id: root

    // A row of ParkingGarageManagerPageState.spaceCards.
    property var card: ({})
    property bool busy: false

    signal assignRequested(string spaceId)
    signal vehicleRequested(string assignmentId)
    signal endRequested(string assignmentId)
    signal downloadRequested(string documentId)
    signal uploadRequested(string assignmentId, string typeKey, bool capture)

    implicitHeight: body.implicitHeight + 32

    ColumnLayout {
        id: body
        x: 16
        y: 16
        width: root.width - 32
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            MaterialIcon {
                name: "local_parking_rounded"
                size: 24
                color: AppPalette.brandBlue
            }
            DataText {
                objectName: "spaceLabel"
                Layout.fillWidth: true
                text: root.card.label
                color: AppPalette.ink
                font.pixelSize: 17
                font.weight: Font.Black
                elide: Text.ElideRight
            }
            ParkingPill {
                objectName: "spaceStatus"
                text: root.card.status
                tone: root.card.statusColor
            }
        }

        RowLayout {
            visible: root.card.accessible || root.card.nearEntrance
            spacing: 8
            ParkingPill {
                objectName: "accessiblePill"
                visible: root.card.accessible
                text: AppText.parkAccessiblePill
                tone: AppPalette.violet
            }
            ParkingPill {
                objectName: "nearPill"
                visible: root.card.nearEntrance
                text: AppText.parkNearPill
                tone: AppPalette.teal
            }
        }

        AppButton {
            objectName: "assignButton"
            Layout.alignment: Qt.AlignRight
            visible: !root.card.assigned
            enabled: !root.busy
            dense: true
            iconName: "person_add_rounded"
            text: AppText.parkAssignCaps
            onClicked: root.assignRequested(root.card.id)
        }

        Rectangle {
            Layout.fillWidth: true
            visible: root.card.assigned
            height: 1
            color: AppPalette.line
        }

        ColumnLayout {
            Layout.fillWidth: true
            visible: root.card.assigned === true
            spacing: 8

            DataText {
                objectName: "residentLine"
                Layout.fillWidth: true
                text: root.card.residentLine || ""
                color: AppPalette.ink
                font.pixelSize: 15
                font.weight: Font.Bold
                wrapMode: Text.Wrap
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                MaterialIcon {
                    objectName: "vehicleIcon"
                    name: "directions_car_rounded"
                    size: 26
                    color: root.card.vehicleSwatch || AppPalette.slate
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    DataText {
                        objectName: "vehicleLine"
                        Layout.fillWidth: true
                        text: root.card.vehicleLine || ""
                        color: AppPalette.ink
                        font.pixelSize: 14
                        font.weight: Font.Bold
                        elide: Text.ElideRight
                    }
                    DataText {
                        objectName: "plateLine"
                        Layout.fillWidth: true
                        text: root.card.plateLine || ""
                        color: AppPalette.slate
                        font.pixelSize: 13
                        elide: Text.ElideRight
                    }
                }
                AppButton {
                    objectName: "editVehicleButton"
                    kind: "text"
                    dense: true
                    enabled: !root.busy
                    iconName: "edit_rounded"
                    text: AppText.parkEditVehicleCaps
                    onClicked: root.vehicleRequested(root.card.assignmentId)
                }
            }

            Text {
                textFormat: Text.PlainText
                objectName: "requestLine"
                Layout.fillWidth: true
                visible: text !== ""
                text: root.card.requestLine || ""
                color: AppPalette.slate
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }

            Text {
                objectName: "mismatchLine"
                Layout.fillWidth: true
                visible: root.card.mismatch === true
                text: AppText.parkMismatch
                color: AppPalette.danger
                font.pixelSize: 13
                font.weight: Font.Bold
                wrapMode: Text.Wrap
            }

            DataText {
                objectName: "accessNote"
                Layout.fillWidth: true
                visible: text !== ""
                text: root.card.accessNote || ""
                color: AppPalette.slate
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }

            Repeater {
                model: root.card.documents || []
                RowLayout {
                    id: docRow
                    required property var modelData
                    objectName: "document_" + docRow.modelData.type
                    Layout.fillWidth: true
                    spacing: 6
                    Text {
                        textFormat: Text.PlainText
                        Layout.preferredWidth: 160
                        text: docRow.modelData.label
                        color: AppPalette.ink
                        font.pixelSize: 13
                        elide: Text.ElideRight
                    }
                    ParkingPill {
                        objectName: "documentStatus"
                        text: docRow.modelData.status
                        tone: docRow.modelData.statusColor
                    }
                    AppIconButton {
                        objectName: "downloadButton"
                        visible: docRow.modelData.documentId !== ""
                        enabled: !root.busy
                        size: 34
                        iconName: "download_rounded"
                        tip: docRow.modelData.downloadTip
                        onClicked: root.downloadRequested(docRow.modelData.documentId)
                    }
                    AppIconButton {
                        objectName: "uploadButton"
                        enabled: !root.busy
                        size: 34
                        iconName: "upload_rounded"
                        tip: docRow.modelData.uploadTip
                        onClicked: root.uploadRequested(root.card.assignmentId, docRow.modelData.type, false)
                    }
                    AppIconButton {
                        objectName: "photoButton"
                        enabled: !root.busy
                        size: 34
                        iconName: "photo_camera_rounded"
                        tip: docRow.modelData.photoTip
                        onClicked: root.uploadRequested(root.card.assignmentId, docRow.modelData.type, true)
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "expiryText"
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignRight
                        text: docRow.modelData.expiry
                        color: AppPalette.slate
                        font.pixelSize: 12
                    }
                }
            }

            AppButton {
                objectName: "endAssignmentButton"
                Layout.alignment: Qt.AlignRight
                kind: "text"
                dense: true
                enabled: !root.busy
                brand: AppPalette.danger
                iconName: "person_remove_rounded"
                text: AppText.parkEndCaps
                onClicked: root.endRequested(root.card.assignmentId)
            }
        }
    }
}
