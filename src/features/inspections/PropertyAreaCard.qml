pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Inspections

// One common area: its name, the line of items and issues, ADD ITEM, and, open, its items.
KitCard {
    id: root

    required property PropertyInspectionPageState pageState
    required property string area
    readonly property bool expanded: root.pageState.expandedCount >= 0 && root.pageState.isExpanded(root.area)
    readonly property int count: root.pageState.revision >= 0 ? root.pageState.itemCount(root.area) : 0

    signal addItemRequested(string area)

    objectName: "area-" + area
    implicitHeight: column.implicitHeight + 12
    clip: true

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        spacing: 8

        ItemDelegate {
            objectName: root.objectName + "-header"
            Layout.fillWidth: true
            implicitHeight: 70
            onClicked: root.pageState.setExpanded(root.area, !root.expanded)
            background: Item {}
            contentItem: RowLayout {
                spacing: 14
                IconTile {
                    icon: "location_city"
                    accent: AppPalette.steelBlue
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    DataText {
                        objectName: root.objectName + "-title"
                        Layout.fillWidth: true
                        text: root.pageState.areaTitle(root.area)
                        color: AppPalette.ink
                        font.pixelSize: 16
                        font.weight: Font.Bold
                        elide: Text.ElideRight
                    }
                    DataText {
                        objectName: root.objectName + "-line"
                        Layout.fillWidth: true
                        text: root.pageState.revision >= 0 ? root.pageState.areaLine(root.area) : ""
                        color: AppPalette.slate
                        font.pixelSize: 13
                    }
                }
                AppButton {
                    objectName: root.objectName + "-addItem"
                    dense: true
                    iconName: "add"
                    brand: AppPalette.steelBlue
                    text: AppText.piAddItem
                    onClicked: root.addItemRequested(root.area)
                }
                MaterialIcon {
                    name: root.expanded ? "expand_less" : "expand_more"
                    size: 24
                    color: AppPalette.slate
                }
            }
        }

        Repeater {
            model: root.expanded ? root.count : 0
            delegate: PropertyItemPanel {
                required property int index
                Layout.fillWidth: true
                Layout.leftMargin: 14
                Layout.rightMargin: 14
                pageState: root.pageState
                area: root.area
                position: index
            }
        }
    }
}
