pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui

// The history page's bottom bar: seven destinations with "Reports" shown as chosen.
Rectangle {
    id: root
    objectName: "propertyHistoryNavigation"

    readonly property int selected: 5

    signal chosen(int position)

    implicitHeight: 64
    color: "white"

    Rectangle { anchors.top: parent.top; width: parent.width; height: 1; color: AppPalette.line }

    RowLayout {
        anchors.fill: parent
        spacing: 0
        Repeater {
            model: [
                { icon: "dashboard", label: AppText.dashboard },
                { icon: "people", label: AppText.residentsHeading },
                { icon: "apartment", label: AppText.navBuildings },
                { icon: "checklist", label: AppText.inspections },
                { icon: "build", label: AppText.workOrders },
                { icon: "description", label: AppText.reports },
                { icon: "settings", label: AppText.settings }
            ]
            delegate: Item {
                id: destination
                required property var modelData
                required property int index
                readonly property color tint: index === root.selected ? AppPalette.brandBlue : AppPalette.slate
                objectName: "propertyHistoryNav-" + index
                Layout.fillWidth: true
                Layout.fillHeight: true
                TapHandler { onTapped: root.chosen(destination.index) }
                ColumnLayout {
                    anchors.centerIn: parent
                    spacing: 2
                    MaterialIcon {
                        Layout.alignment: Qt.AlignHCenter
                        name: destination.modelData.icon
                        size: 22
                        color: destination.tint
                    }
                    Text {
                        textFormat: Text.PlainText
                        Layout.alignment: Qt.AlignHCenter
                        text: destination.modelData.label
                        color: destination.tint
                        font.pixelSize: 11
                        font.weight: destination.index === root.selected ? Font.Bold : Font.Normal
                    }
                }
            }
        }
    }
}
