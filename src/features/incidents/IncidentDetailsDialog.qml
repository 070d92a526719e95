import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui

// A report, read-only: its lines, its texts and its attachments (a file not on this computer
// yet says so). One action closes it.
AppDialog {
    id: dialog
    objectName: "incidentDetailsDialog"

    // IncidentReportsPageState.detailsAt(): type, lines, sections, attachments.
    property var details: ({})

    function openWith(content) {
        details = content
        open()
    }

    maxWidth: 560
    edge: 48
    height: Math.min(parent ? parent.height - 48 : 640, 640)
    title: details.type !== undefined ? details.type : ""
    padding: 20

    footer: Item {
        implicitHeight: 56
        AppButton {
            objectName: "incidentDetailsClose"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.top: parent.top
            kind: "text"
            text: AppText.closeCaps
            onClicked: dialog.close()
        }
    }

    ScrollView {
        id: scroller
        anchors.fill: parent
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            width: scroller.availableWidth
            spacing: 6

            Repeater {
                model: dialog.details.lines !== undefined ? dialog.details.lines : []
                delegate: DataText {
                    required property var modelData
                    objectName: "incidentDetailLine"
                    Layout.fillWidth: true
                    text: modelData.label + modelData.value
                    color: AppPalette.ink
                    font.pixelSize: 14
                    wrapMode: Text.Wrap
                }
            }

            Repeater {
                model: dialog.details.sections !== undefined ? dialog.details.sections : []
                delegate: ColumnLayout {
                    id: section
                    required property var modelData
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    spacing: 2
                    DataText {
                        objectName: "incidentDetailHeading"
                        text: section.modelData.heading
                        color: AppPalette.ink
                        font.pixelSize: 15
                        font.weight: Font.Black
                    }
                    DataText {
                        Layout.fillWidth: true
                        text: section.modelData.text
                        color: AppPalette.ink
                        font.pixelSize: 14
                        wrapMode: Text.Wrap
                    }
                }
            }

            Text {
                objectName: "incidentAttachmentsHeading"
                Layout.topMargin: 8
                visible: dialog.details.attachments !== undefined && dialog.details.attachments.length > 0
                text: AppText.incidentAttachmentsHeading
                color: AppPalette.ink
                font.pixelSize: 15
                font.weight: Font.Black
            }

            Repeater {
                model: dialog.details.attachments !== undefined ? dialog.details.attachments : []
                delegate: RowLayout {
                    id: attachment
                    required property var modelData
                    Layout.fillWidth: true
                    spacing: 10
                    MaterialIcon {
                        name: attachment.modelData.pdf ? "picture_as_pdf" : "image"
                        size: 22
                        color: attachment.modelData.pdf ? AppPalette.rose : AppPalette.brandBlue
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        DataText {
                            objectName: "incidentDetailAttachment"
                            Layout.fillWidth: true
                            text: attachment.modelData.name
                            color: AppPalette.ink
                            font.pixelSize: 14
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                        Text {
                            objectName: "incidentDetailAttachmentPending"
                            visible: attachment.modelData.missing
                            text: AppText.incidentCloudFilePending
                            color: AppPalette.slate
                            font.pixelSize: 12
                        }
                    }
                }
            }
        }
    }
}
