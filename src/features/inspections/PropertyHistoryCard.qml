import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui

// One saved common-area inspection: its property, date, inspector and counts, and its report.
KitCard {
    id: root

    property var card: ({})
    // A report is being built: its buttons rest.
    property bool building: false

    signal shareRequested()
    signal pdfRequested()

    implicitHeight: row.implicitHeight + 20
    radius: 14

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 18
        anchors.rightMargin: 18
        spacing: 14
        Rectangle {
            implicitWidth: 40
            implicitHeight: 40
            radius: 20
            color: AppPalette.choiceFill
            MaterialIcon { anchors.centerIn: parent; name: "checklist"; size: 22; color: AppPalette.steelBlue }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            DataText {
                Layout.fillWidth: true
                objectName: "title"
                text: root.card.title
                textFormat: Text.PlainText // typed by staff: never markup
                color: AppPalette.ink
                font.pixelSize: 16
                font.weight: Font.Black
                elide: Text.ElideRight
            }
            DataText {
                objectName: "firstLine"
                Layout.fillWidth: true
                text: root.card.firstLine
                textFormat: Text.PlainText
                color: AppPalette.slate
                font.pixelSize: 13
            }
            DataText {
                objectName: "secondLine"
                Layout.fillWidth: true
                text: root.card.secondLine
                color: AppPalette.slate
                font.pixelSize: 13
            }
        }
        RowLayout {
            spacing: 4
            ToolButton {
                objectName: "propertyHistoryShare"
                enabled: !root.building
                ToolTip.visible: hovered
                ToolTip.text: AppText.propertyHistoryShare
                contentItem: MaterialIcon { name: "share"; size: 22; color: AppPalette.brandBlue }
                onClicked: root.shareRequested()
            }
            ToolButton {
                objectName: "propertyHistoryPdf"
                enabled: !root.building
                ToolTip.visible: hovered
                ToolTip.text: AppText.savePdf
                contentItem: MaterialIcon { name: "picture_as_pdf"; size: 22; color: AppPalette.brandBlue }
                onClicked: root.pdfRequested()
            }
        }
    }
}
