pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Korvalinde.Ui

// A titled card of bar rows, or its empty sentence when there are none. Rows are named
// "<rowPrefix>-<index>".
KitCard {
    id: root

    property string title
    property string line
    property string emptyText
    property string rowPrefix
    // [{label, count, fraction, color}], highest first.
    property var rows: []

    implicitHeight: content.implicitHeight + 40

    ColumnLayout {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 20
        spacing: 14

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: root.title
                color: AppPalette.ink
                font.pixelSize: 16
                font.weight: Font.Black
                wrapMode: Text.Wrap
            }
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: root.line
                color: AppPalette.slate
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
        }
        Text {
            textFormat: Text.PlainText
            objectName: root.objectName + "Empty"
            Layout.fillWidth: true
            visible: root.rows.length === 0
            text: root.emptyText
            color: AppPalette.slate
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }
        Repeater {
            model: root.rows
            delegate: AnalyticsBarRow {
                id: barRow
                required property var modelData
                required property int index
                Layout.fillWidth: true
                objectName: root.rowPrefix + "-" + barRow.index
                label: barRow.modelData.label
                count: barRow.modelData.count
                fraction: barRow.modelData.fraction
                color: barRow.modelData.color
            }
        }
    }
}
