pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.WorkOrders

// The editor's scrolling body: the four cards.
ColumnLayout {
    id: root

    required property WorkOrderDialogState form
    readonly property alias descriptionField: details.descriptionField
    readonly property alias vendorField: details.vendorField
    readonly property alias costField: details.costField

    spacing: 16

    Item { implicitHeight: 4 }

    RequestLocationSection {
        Layout.fillWidth: true
        Layout.leftMargin: 20
        Layout.rightMargin: 20
        form: root.form
    }

    RequestSectionCard {
        objectName: "categoryCard"
        Layout.fillWidth: true
        Layout.leftMargin: 20
        Layout.rightMargin: 20
        icon: "category"
        title: AppText.srCategoryCard
        subtitle: AppText.srCategoryCardLine

        Flow {
            width: parent.width
            spacing: 12
            Repeater {
                model: root.form.categories
                delegate: CategoryChoice {
                    required property var modelData
                    objectName: "categoryTile-" + modelData.name
                    width: parent ? Math.min(300, parent.width) : 300
                    name: modelData.label
                    icon: modelData.icon
                    accent: modelData.color
                    selected: modelData.selected
                    onTapped: root.form.selectCategory(modelData.name)
                }
            }
        }
    }

    RequestSectionCard {
        objectName: "issueCard"
        readonly property bool floor: root.form.category === "Floor"
        Layout.fillWidth: true
        Layout.leftMargin: 20
        Layout.rightMargin: 20
        icon: floor ? "grid_view" : "build"
        title: floor ? AppText.srFloorCard : AppText.srTypeCard
        subtitle: floor ? AppText.srFloorCardLine : AppText.srTypeCardLine

        Flow {
            objectName: "floorIssues"
            visible: root.form.category === "Floor"
            width: parent.width
            spacing: 12
            Repeater {
                model: root.form.category === "Floor" ? root.form.issueOptions : []
                delegate: IssueChoice {
                    required property var modelData
                    objectName: "issueTile-" + modelData.value
                    text: modelData.label
                    selected: root.form.requestType === modelData.value
                    onTapped: root.form.selectRequestType(modelData.value)
                }
            }
        }

        AppDropdown {
            objectName: "requestTypeField"
            visible: root.form.category !== "Floor"
            width: parent.width
            label: AppText.srTypeCard
            icon: "build"
            hint: AppText.srTypeCard
            items: root.form.issueOptions
            value: root.form.shownRequestType
            onChosen: (value) => root.form.selectRequestType(value)
        }
    }

    RequestDetailsSection {
        id: details
        Layout.fillWidth: true
        Layout.leftMargin: 20
        Layout.rightMargin: 20
        form: root.form
    }

    Item { implicitHeight: 4 }
}
