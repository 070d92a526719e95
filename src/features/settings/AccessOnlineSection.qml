import QtQuick
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Settings

// Who has the application open now: the count, the refresh's failure or one line per person.
Rectangle {
    id: root
    objectName: "accessOnlineSection"

    property AccessManagementPageState cardState: null

    implicitHeight: column.implicitHeight + 28
    radius: 14
    color: AppPalette.alpha(AppPalette.green, 0.05)
    border.width: 1
    border.color: AppPalette.alpha(AppPalette.green, 0.25)

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 14
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Rectangle {
                width: 10
                height: 10
                radius: 5
                color: AppPalette.green
            }
            Text {
                Layout.fillWidth: true
                text: AppText.uaCurrentlyOnline
                color: AppPalette.ink
                font.pixelSize: 14
                font.weight: Font.Bold
            }
            Text {
                textFormat: Text.PlainText
                objectName: "accessOnlineCount"
                text: root.cardState ? root.cardState.onlineCount : ""
                color: AppPalette.green
                font.pixelSize: 13
                font.weight: Font.Bold
            }
        }
        Text {
            Layout.fillWidth: true
            text: AppText.uaOnlineLine
            color: AppPalette.slate
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }
        Text {
            objectName: "accessOnlineError"
            Layout.fillWidth: true
            visible: text !== ""
            text: root.cardState ? root.cardState.onlineError : ""
            color: AppPalette.failureRed
            font.pixelSize: 12
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        Text {
            objectName: "accessNoOneOnline"
            Layout.fillWidth: true
            visible: root.cardState !== null && root.cardState.onlineError === "" && root.cardState.online.count === 0
            text: AppText.uaNoOneOnline
            color: AppPalette.slate
            font.pixelSize: 12
        }
        Repeater {
            model: root.cardState && root.cardState.onlineError === "" ? root.cardState.online : []
            delegate: RowLayout {
                id: person
                objectName: "accessOnlineLine"
                required property string name
                required property string detail
                Layout.fillWidth: true
                spacing: 10
                MaterialIcon {
                    name: "person"
                    size: 20
                    color: AppPalette.slate
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    Text {
                        objectName: "accessOnlineName"
                        Layout.fillWidth: true
                        text: person.name
                        color: AppPalette.ink
                        font.pixelSize: 13
                        font.weight: Font.Bold
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                    }
                    Text {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: person.detail
                        color: AppPalette.slate
                        font.pixelSize: 12
                        elide: Text.ElideRight
                    }
                }
                Text {
                    text: AppText.uaOnline
                    color: AppPalette.green
                    font.pixelSize: 12
                    font.weight: Font.Bold
                }
            }
        }
    }
}
