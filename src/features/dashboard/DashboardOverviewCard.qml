import QtQuick
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui

// The top card: the caption, the building's name and address (or the general words), and the
// two buttons, beside the text on wide rows and under it on narrow ones.
KitCard {
    id: root
    objectName: "overviewCard"

    property string title
    property string subtitle

    signal viewBuildings()
    signal newRequest()

    readonly property bool stacked: width < 820

    implicitHeight: layout.implicitHeight + 56
    clip: true

    GradientPanel {
        anchors.fill: parent
        anchors.margins: 1
        topLeftRadius: root.radius
        topRightRadius: root.radius
        bottomLeftRadius: root.radius
        bottomRightRadius: root.radius
    }

    GridLayout {
        id: layout
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 28
        columns: root.stacked ? 1 : 2
        columnSpacing: 24
        rowSpacing: 20

        ColumnLayout {
            Layout.fillWidth: true
            Layout.maximumWidth: 720
            spacing: 8
            Text {
                objectName: "overviewCaption"
                text: AppText.dashOperationsOverview
                color: AppPalette.brandBlue
                font.pixelSize: 12
                font.weight: Font.Black
                font.letterSpacing: 1.2
            }
            Text {
                objectName: "overviewTitle"
                Layout.fillWidth: true
                text: root.title
                color: AppPalette.ink
                font.pixelSize: 28
                font.weight: Font.Black
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
            Text {
                objectName: "overviewSubtitle"
                Layout.fillWidth: true
                text: root.subtitle
                color: AppPalette.slate
                font.pixelSize: 14
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
        }

        Flow {
            Layout.alignment: root.stacked ? Qt.AlignLeft : (Qt.AlignRight | Qt.AlignVCenter)
            Layout.preferredWidth: root.stacked ? layout.width : viewBuildings.implicitWidth + newRequest.implicitWidth + spacing
            spacing: 12
            AppButton {
                id: viewBuildings
                objectName: "viewBuildingsButton"
                text: AppText.dashViewBuildings
                iconName: "apartment"
                onClicked: root.viewBuildings()
            }
            AppButton {
                id: newRequest
                objectName: "newRequestButton"
                kind: "outlined"
                text: AppText.ownRequestsNewButton
                iconName: "add_task"
                onClicked: root.newRequest()
            }
        }
    }
}
