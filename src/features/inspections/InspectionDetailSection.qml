import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.Ui

// One section of a saved inspection: a panel, open at first, that folds its items away.
KitCard {
    id: root

    // {name, items}
    property var section: ({})
    property bool expanded: true

    implicitHeight: column.implicitHeight + 28
    radius: 16

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 14
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            DataText {
                objectName: "detailSectionName"
                Layout.fillWidth: true
                text: root.section.name ?? ""
                color: AppPalette.ink
                font.pixelSize: 16
                font.weight: Font.Bold
                wrapMode: Text.Wrap
            }
            ToolButton {
                objectName: "detailSectionToggle"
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
                Layout.fillWidth: true
                entry: modelData
            }
        }
    }
}
