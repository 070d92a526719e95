import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui

// "Add item • <area>": ADD ITEM answers with the typed name; CANCEL, Escape or a tap outside
// answer nothing.
Dialog {
    id: root
    objectName: "addItemDialog"

    property string area

    signal added(string area, string name)

    function ask(areaName) {
        area = areaName
        nameField.text = ""
        open()
        nameField.forceActiveFocus()
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(440, parent ? parent.width - 32 : 440)
    modal: true
    title: AppText.piAddItemTitle.arg(root.area)
    padding: 22
    Material.accent: InspectionColors.blue

    // The ids inside make this assignment immediate; the style has no content item to defer to.
    contentItem: ColumnLayout { // qmllint disable deferred-property-id
        spacing: 16
        TextField {
            id: nameField
            objectName: "addItemName"
            Layout.fillWidth: true
            focus: true
            placeholderText: AppText.piItemName
            onAccepted: addButton.clicked()
        }
        Text {
            objectName: "addItemHint"
            Layout.fillWidth: true
            text: AppText.piItemHint
            color: AppPalette.slate
            font.pixelSize: 12
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Item { Layout.fillWidth: true }
            AppButton {
                objectName: "addItemCancel"
                dense: true
                kind: "text"
                brand: InspectionColors.blue
                text: AppText.piCancel
                onClicked: root.close()
            }
            AppButton {
                id: addButton
                objectName: "addItemConfirm"
                dense: true
                brand: InspectionColors.blue
                text: AppText.piAddItem
                onClicked: {
                    root.added(root.area, nameField.text)
                    root.close()
                }
            }
        }
    }
}
