pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Incidents

// The form's attachment button and the files attached so far, each with its remove button.
ColumnLayout {
    id: root

    required property IncidentReportFormState form

    spacing: 8

    AppButton {
        objectName: "incidentAttachButton"
        Layout.fillWidth: true
        kind: "outlined"
        iconName: "attach_file"
        text: root.form.attachButtonText
        busy: root.form.busy
        enabled: !root.form.busy
        onClicked: root.form.pickAttachments()
    }

    Repeater {
        model: root.form.attachmentRows

        delegate: Rectangle {
            id: row
            required property var modelData
            required property int index
            objectName: "incidentAttachment-" + index
            Layout.fillWidth: true
            implicitHeight: 48
            radius: 12
            color: AppPalette.faint
            border.width: 1
            border.color: AppPalette.line

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 4
                spacing: 10
                MaterialIcon {
                    name: row.modelData.pdf ? "picture_as_pdf" : "image"
                    size: 22
                    color: row.modelData.pdf ? AppPalette.rose : AppPalette.brandBlue
                }
                DataText {
                    objectName: "incidentAttachmentName-" + row.index
                    Layout.fillWidth: true
                    text: row.modelData.name
                    color: AppPalette.ink
                    font.pixelSize: 14
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                ToolButton {
                    objectName: "incidentRemoveAttachment-" + row.index
                    ToolTip.text: AppText.incidentRemoveAttachment
                    ToolTip.visible: hovered
                    contentItem: MaterialIcon { name: "close"; size: 18; color: AppPalette.slate }
                    onClicked: root.form.removeAttachment(row.index)
                }
            }
        }
    }
}
