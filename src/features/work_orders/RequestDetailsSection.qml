import QtQuick
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.WorkOrders

// "Request Details": description, priority, status, estimated cost, the assignment and the
// vendor.
RequestSectionCard {
    id: root

    required property WorkOrderDialogState form
    readonly property alias descriptionField: description
    readonly property alias vendorField: vendor
    readonly property alias costField: cost
    readonly property bool sideBySide: width - 40 >= 720
    readonly property bool contractor: form.assignmentMode === "contractor"

    objectName: "detailsCard"
    icon: "description"
    title: AppText.srDetailsCard
    subtitle: AppText.srDetailsCardLine

    ColumnLayout {
        width: parent.width
        spacing: 14

        AppTextArea {
            labelAbove: true
            id: description
            objectName: "descriptionField"
            Layout.fillWidth: true
            label: AppText.descriptionLabel
            hint: AppText.srDescriptionHint
            lines: 4
            onTextChanged: root.form.description = text
        }

        GridLayout {
            Layout.fillWidth: true
            columns: root.sideBySide ? 3 : 1
            columnSpacing: 14
            rowSpacing: 14
            AppDropdown {
                objectName: "priorityField"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                label: AppText.srPriority
                icon: "flag"
                items: root.form.priorities
                itemLabel: (value) => WorkOrderLook.label(value)
                value: root.form.priority
                onChosen: (value) => root.form.priority = value
            }
            AppDropdown {
                objectName: "statusField"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                label: AppText.statusLabel
                icon: "timelapse"
                items: root.form.statuses
                itemLabel: (value) => WorkOrderLook.label(value)
                value: root.form.status
                onChosen: (value) => root.form.status = value
            }
            AppTextArea {
                labelAbove: true
                id: cost
                objectName: "costField"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.alignment: Qt.AlignTop
                label: AppText.srCost
                hint: "0.00"
                inputMethodHints: Qt.ImhFormattedNumbersOnly
                onTextChanged: root.form.cost = text
            }
        }

        GridLayout {
            Layout.fillWidth: true
            columns: root.sideBySide ? 2 : 1
            columnSpacing: 14
            rowSpacing: 14
            ColumnLayout {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.alignment: Qt.AlignTop
                spacing: 6
                AppDropdown {
                    objectName: "assignmentField"
                    Layout.fillWidth: true
                    label: AppText.srAssignedTo
                    icon: "engineering"
                    hint: AppText.srAssignedTo
                    items: root.form.assignmentOptions
                    value: root.form.assignmentValue
                    enabledField: !root.form.busy
                    onChosen: (value) => root.form.chooseAssignment(value)
                }
                DataText {
                    objectName: "staffLine"
                    Layout.fillWidth: true
                    text: root.form.staffLine
                    color: AppPalette.slate
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                }
            }
            AppTextArea {
                labelAbove: true
                id: vendor
                objectName: "vendorField"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.alignment: Qt.AlignTop
                label: root.contractor ? AppText.srVendorContractor : AppText.srVendor
                hint: root.contractor ? AppText.srVendorContractorHint : AppText.srVendorHint
                onTextChanged: root.form.vendor = text
            }
        }
    }
}
