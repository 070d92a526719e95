import QtQuick
import QtQuick.Layouts
import Korvalinde.Ui
import Korvalinde.WorkOrders

// The category and type tags, then the title card with its number, location and priority.
ColumnLayout {
    id: root

    required property WorkOrderDetailPageState detail

    spacing: 14

    KitCard {
        objectName: "detailTagsCard"
        Layout.fillWidth: true
        implicitHeight: tags.implicitHeight + 28
        Flow {
            id: tags
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 14
            spacing: 8
            WorkOrderTag {
                objectName: "detailCategoryTag"
                text: root.detail.categoryText
                tone: root.detail.categoryColor
            }
            WorkOrderTag {
                objectName: "detailTypeTag"
                text: root.detail.requestType
                tone: WorkOrderLook.typeSlate
            }
        }
    }

    KitCard {
        objectName: "detailTitleCard"
        Layout.fillWidth: true
        implicitHeight: titleRow.implicitHeight + 36
        RowLayout {
            id: titleRow
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 18
            spacing: 14
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 6
                DataText {
                    objectName: "detailTitle"
                    Layout.fillWidth: true
                    text: root.detail.titleText
                    color: AppPalette.ink
                    font.pixelSize: 22
                    font.weight: Font.Black
                    wrapMode: Text.Wrap
                }
                DataText {
                    objectName: "detailNumberLine"
                    Layout.fillWidth: true
                    text: root.detail.numberLine
                    color: AppPalette.slate
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                }
            }
            ColumnLayout {
                Layout.alignment: Qt.AlignTop
                spacing: 6
                WorkOrderTag {
                    objectName: "detailLocationTag"
                    Layout.alignment: Qt.AlignRight
                    text: root.detail.locationTag
                    tone: WorkOrderLook.sectionBlue
                }
                WorkOrderTag {
                    objectName: "detailPriorityTag"
                    Layout.alignment: Qt.AlignRight
                    text: root.detail.priorityLabel
                    tone: root.detail.priorityColor
                }
            }
        }
    }
}
