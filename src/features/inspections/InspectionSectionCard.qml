pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.Ui
import Korvalinde.Inspections

// One checklist section: a header that folds the card (open at the start) with the number of
// items, the name and the section's summary, and a row per item.
KitCard {
    id: root

    // {name, label, count, items: [{key, name, label}]}: names as stored, labels as shown
    required property var section
    required property NewInspectionPageState pageState
    property bool expanded: true

    signal photoRequested(string key, string itemName)

    objectName: "section-" + section.name
    implicitHeight: column.implicitHeight
    clip: true

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 0

        ItemDelegate {
            objectName: root.objectName + "-header"
            Layout.fillWidth: true
            implicitHeight: 68
            onClicked: root.expanded = !root.expanded
            background: Item {}
            contentItem: RowLayout {
                spacing: 14
                Rectangle {
                    implicitWidth: 36
                    implicitHeight: 36
                    radius: 18
                    color: AppPalette.tint(AppPalette.steelBlue)
                    Text {
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        text: root.section.count
                        color: AppPalette.steelBlue
                        font.pixelSize: 14
                        font.weight: Font.ExtraBold
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    DataText {
                        objectName: root.objectName + "-name"
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignLeft
                        text: root.section.label
                        color: AppPalette.ink
                        font.pixelSize: 16
                        font.weight: Font.Bold
                    }
                    DataText {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignLeft
                        objectName: root.objectName + "-summary"
                        text: root.pageState.sectionSummaries[root.section.name] ?? ""
                        color: AppPalette.slate
                        font.pixelSize: 13
                    }
                }
                MaterialIcon {
                    name: root.expanded ? "expand_less" : "expand_more"
                    size: 24
                    color: AppPalette.slate
                }
            }
        }

        Repeater {
            model: root.section.items
            delegate: InspectionItemRow {
                required property var modelData
                Layout.fillWidth: true
                visible: root.expanded
                itemKey: modelData.key
                itemName: modelData.label
                pageState: root.pageState
                onPhotoRequested: root.photoRequested(itemKey, itemName)
            }
        }
    }
}
