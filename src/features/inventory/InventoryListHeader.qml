import QtQuick
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Inventory

// The card over the list: the open tab's type with its count, "ADD MANUALLY" on the supplies
// tab, and the search field, whose every change filters the list.
KitCard {
    id: root

    required property InventoryCenterPageState pageState

    implicitHeight: column.implicitHeight + 40
    height: implicitHeight

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 20
        spacing: 16

        RowLayout {
            Layout.fillWidth: true
            spacing: 14
            Rectangle {
                implicitWidth: 48
                implicitHeight: 48
                radius: 24
                color: AppPalette.paleBlue
                MaterialIcon {
                    anchors.centerIn: parent
                    name: root.pageState.currentTab === 0 ? "cleaning_services" : "handyman"
                    size: 24
                    color: AppPalette.brandBlue
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    textFormat: Text.PlainText
                    objectName: "inventoryTypeTitle"
                    Layout.fillWidth: true
                    text: root.pageState.typeTitle
                    color: AppPalette.ink
                    font.pixelSize: 18
                    font.weight: Font.Bold
                    elide: Text.ElideRight
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "inventoryCount"
                    text: root.pageState.countText
                    color: AppPalette.slate
                    font.pixelSize: 13
                }
            }
            AppButton {
                objectName: "inventoryAddManually"
                visible: root.pageState.currentTab === 0
                kind: "text"
                text: AppText.invAddManuallyCaps
                onClicked: root.pageState.addItemManually()
            }
        }

        AppTextField {
            objectName: "inventorySearch"
            countsAsInput: false
            Layout.fillWidth: true
            label: AppText.invSearchLabel
            hint: AppText.invSearchHint
            iconName: "search"
            text: root.pageState.searchText
            onTextEdited: root.pageState.searchText = text
        }

        SharingProblemText {
            objectName: "sharingProblem"
            Layout.fillWidth: true
            text: root.pageState.sharingProblem
        }
    }
}
