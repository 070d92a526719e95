import QtQuick
import QtQuick.Layouts
import Korvalinde.Ui
import Korvalinde.WorkOrders

// The resident's confirmation e-mail: its state, what it means and, while it can still go, the
// button that sends it.
KitCard {
    id: root
    objectName: "detailNotificationCard"

    required property WorkOrderDetailPageState detail

    implicitHeight: layout.implicitHeight + 32

    GridLayout {
        id: layout
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        columns: root.width > 640 ? 3 : 2
        columnSpacing: 14
        rowSpacing: 10

        Rectangle {
            Layout.alignment: Qt.AlignTop
            implicitWidth: 40
            implicitHeight: 40
            radius: 12
            color: AppPalette.tint(root.detail.notificationColor)
            MaterialIcon {
                anchors.centerIn: parent
                name: "mail"
                size: 22
                color: root.detail.notificationColor
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Text {
                textFormat: Text.PlainText
                objectName: "notificationHeading"
                Layout.fillWidth: true
                text: root.detail.notificationHeading
                color: root.detail.notificationColor
                font.pixelSize: 15
                font.weight: Font.Black
                wrapMode: Text.Wrap
            }
            DataText {
                objectName: "notificationMessage"
                Layout.fillWidth: true
                text: root.detail.notificationMessage
                color: AppPalette.slate
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
        }

        AppButton {
            objectName: "notificationButton"
            Layout.columnSpan: layout.columns === 3 ? 1 : 2
            Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
            visible: root.detail.notificationButton !== ""
            dense: true
            kind: "outlined"
            iconName: "refresh"
            text: root.detail.notificationButton
            busy: root.detail.activity === "email"
            enabled: !root.detail.busy
            onClicked: root.detail.retryNotification()
        }
    }
}
