import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.WorkOrders

// The delivery state of the request's staff assignment e-mail, as the cloud recorded it, with a
// refresh.
KitCard {
    id: root
    objectName: "assignmentEmailCard"

    property alias workOrderId: card.workOrderId
    readonly property alias cardState: card

    AssignmentEmailCardState { id: card }

    implicitHeight: row.implicitHeight + 28

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 14
        spacing: 14
        MaterialIcon {
            Layout.alignment: Qt.AlignTop
            name: "mail"
            size: 24
            color: WorkOrderLook.sectionBlue
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            DataText {
                objectName: "assignmentEmailTitle"
                Layout.fillWidth: true
                text: card.title
                color: AppPalette.ink
                font.pixelSize: 15
                font.weight: Font.Bold
                wrapMode: Text.Wrap
            }
            DataText {
                objectName: "assignmentEmailSubtitle"
                Layout.fillWidth: true
                text: card.subtitle
                color: AppPalette.slate
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
        }
        ToolButton {
            objectName: "assignmentEmailRefresh"
            ToolTip.visible: hovered
            ToolTip.text: AppText.refreshEmailStatus
            contentItem: MaterialIcon { name: "refresh"; size: 22; color: WorkOrderLook.sectionBlue }
            onClicked: card.refresh()
        }
    }
}
