import QtQuick
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui

// The unit types in their order, each a dot in its colour and its full name.
KitCard {
    id: root

    // [{value, label, color}]
    property var types: []

    implicitHeight: column.implicitHeight + 28
    radius: 14

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 14
        spacing: 8

        Text {
            text: AppText.buildingsUnitTypes
            color: AppPalette.slate
            font.pixelSize: 11
            font.weight: Font.Bold
            font.letterSpacing: 0.6
        }

        Flow {
            Layout.fillWidth: true
            spacing: 16

            Repeater {
                model: root.types
                delegate: Row {
                    id: entry
                    required property var modelData
                    spacing: 6
                    Rectangle {
                        width: 10
                        height: 10
                        radius: 5
                        color: entry.modelData.color
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    DataText {
                        text: entry.modelData.label
                        color: AppPalette.ink
                        font.pixelSize: 13
                    }
                }
            }
        }
    }
}
