pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.WorkOrders

// "REQUEST DETAILS": label and value rows, with the assignee change after "Assigned To".
KitCard {
    id: root
    objectName: "detailRequestCard"

    required property WorkOrderDetailPageState detail

    implicitHeight: column.implicitHeight + 36

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 18
        spacing: 10

        WorkOrderSectionTitle { icon: "description"; text: AppText.srDetailDetailsCaption }

        Repeater {
            model: root.detail.detailRows
            delegate: ColumnLayout {
                id: entry
                required property var modelData
                Layout.fillWidth: true
                spacing: 6
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    Text {
                        textFormat: Text.PlainText
                        Layout.preferredWidth: 130
                        Layout.alignment: Qt.AlignTop
                        text: entry.modelData.label
                        color: WorkOrderLook.metaGrey
                        font.pixelSize: 13
                        font.weight: Font.Bold
                        wrapMode: Text.Wrap
                    }
                    DataText {
                        objectName: "detailRow-" + entry.modelData.key
                        Layout.fillWidth: true
                        text: entry.modelData.value
                        color: AppPalette.ink
                        font.pixelSize: 14
                        wrapMode: Text.Wrap
                    }
                }
                AppButton {
                    readonly property bool assigneeRow: entry.modelData.key === "assignedTo"
                    objectName: assigneeRow ? "changeAssignee" : ""
                    visible: assigneeRow && root.detail.showAssigneeButton
                    kind: "text"
                    iconName: "person"
                    text: root.detail.activity === "assignment" ? AppText.srDetailSavingAssignment
                                                                : AppText.srDetailChangeMember
                    enabled: !root.detail.busy
                    onClicked: root.detail.changeAssignee()
                }
            }
        }
    }
}
