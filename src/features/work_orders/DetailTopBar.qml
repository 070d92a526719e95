import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui

// The detail page's top bar: back to the list, the title on one line, and the PDF.
ToolBar {
    id: root
    objectName: "detailTopBar"

    property string title
    property bool pdfBusy: false

    signal back()
    signal savePdf()

    background: Rectangle {
        color: "white"
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 1
            color: AppPalette.line
        }
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 4
        anchors.rightMargin: 4
        spacing: 4
        ToolButton {
            objectName: "detailBack"
            ToolTip.visible: hovered
            ToolTip.text: AppText.srDetailBackTooltip
            contentItem: MaterialIcon { name: "arrow_back"; size: 22; color: AppPalette.ink }
            onClicked: root.back()
        }
        DataText {
            objectName: "detailTopTitle"
            Layout.fillWidth: true
            Layout.minimumHeight: 48
            verticalAlignment: Text.AlignVCenter
            text: root.title
            color: AppPalette.ink
            font.pixelSize: 18
            font.weight: Font.Bold
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        ToolButton {
            objectName: "detailTopPdf"
            enabled: !root.pdfBusy
            ToolTip.visible: hovered
            ToolTip.text: AppText.srDetailSavePdfTooltip
            contentItem: MaterialIcon { name: "picture_as_pdf"; size: 22; color: AppPalette.brandBlue }
            onClicked: root.savePdf()
        }
    }
}
