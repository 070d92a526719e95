import QtQuick
import QtQuick.Layouts
import Korvalinde.Ui

// One recent service request: the resident's initials, the title, the apartment and category,
// and the status pill (teal when completed, violet in progress, orange otherwise). Not tappable.
Item {
    id: root

    // A map of id, title, apartmentLine, status, statusColor, initials.
    property var order: ({})
    property bool divider: false

    objectName: "recentOrder-" + root.order.id
    implicitHeight: row.implicitHeight + 24

    Rectangle {
        visible: root.divider
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 1
        color: AppPalette.line
    }

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 14

        Rectangle {
            implicitWidth: 40
            implicitHeight: 40
            radius: 20
            color: AppPalette.paleBlue
            Text {
                objectName: "recentOrderInitials-" + root.order.id
                anchors.centerIn: parent
                text: root.order.initials
                color: AppPalette.brandBlue
                font.pixelSize: 14
                font.weight: Font.Black
                textFormat: Text.PlainText
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 3
            Text {
                objectName: "recentOrderTitle-" + root.order.id
                Layout.fillWidth: true
                text: root.order.title
                color: AppPalette.ink
                font.pixelSize: 14
                font.weight: Font.Bold
                elide: Text.ElideRight
                maximumLineCount: 1
                textFormat: Text.PlainText
            }
            Text {
                objectName: "recentOrderLine-" + root.order.id
                Layout.fillWidth: true
                text: root.order.apartmentLine
                color: AppPalette.slate
                font.pixelSize: 12
                elide: Text.ElideRight
                maximumLineCount: 1
                textFormat: Text.PlainText
            }
        }
        Rectangle {
            objectName: "recentOrderPill-" + root.order.id
            readonly property color accent: root.order.statusColor
            implicitWidth: pillText.implicitWidth + 22
            implicitHeight: 28
            radius: 14
            color: Qt.rgba(accent.r, accent.g, accent.b, 0.12)
            Text {
                id: pillText
                anchors.centerIn: parent
                text: root.order.status
                color: parent.accent
                font.pixelSize: 12
                font.weight: Font.Black
                textFormat: Text.PlainText
            }
        }
    }
}
