pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvalinde.Ui

// One section of a saved inspection: a panel, open at first, that folds its items away.
KitCard {
    id: root

    // {name, items}
    property var section: ({})
    property bool expanded: true

    implicitHeight: column.height + 28
    radius: 16

    // A positioner: the items' heights follow their wrapped texts at once.
    Column {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 14
        spacing: 10

        Item {
            width: column.width
            height: Math.max(sectionName.height, toggle.height)
            DataText {
                id: sectionName
                objectName: "detailSectionName"
                width: parent.width - toggle.width
                anchors.verticalCenter: parent.verticalCenter
                text: root.section.name ?? ""
                color: AppPalette.ink
                font.pixelSize: 16
                font.weight: Font.Bold
                wrapMode: Text.Wrap
            }
            ToolButton {
                id: toggle
                objectName: "detailSectionToggle"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                contentItem: MaterialIcon {
                    name: root.expanded ? "expand_less" : "expand_more"
                    size: 22
                    color: AppPalette.slate
                }
                onClicked: root.expanded = !root.expanded
            }
        }
        Repeater {
            model: root.expanded ? (root.section.items ?? []) : []
            delegate: InspectionDetailItem {
                required property var modelData
                objectName: "detailItem"
                width: column.width
                entry: modelData
            }
        }
    }
}
