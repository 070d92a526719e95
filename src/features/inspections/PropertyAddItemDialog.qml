import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui

// "Add item • <area>": ADD ITEM answers with the typed name; CANCEL, Escape or a tap outside
// answer nothing.
AppDialog {
    id: root
    objectName: "addItemDialog"

    property string area
    // The area's name as shown.
    property string areaTitle

    signal added(string area, string name)

    function ask(areaName, shownName) {
        area = areaName
        areaTitle = shownName
        nameField.text = ""
        open()
        nameField.forceActiveFocus()
    }

    maxWidth: 440
    title: AppText.piAddItemTitle.arg(root.areaTitle)
    padding: 22
    Material.accent: AppPalette.steelBlue

    // The ids inside make this assignment immediate; the style has no content item to defer to.
    contentItem: ColumnLayout { // qmllint disable deferred-property-id
        spacing: 16
        AppTextField {
            id: nameField
            objectName: "addItemName"
            Layout.fillWidth: true
            focus: true
            label: AppText.piItemName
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
                brand: AppPalette.steelBlue
                text: AppText.cancelCaps
                onClicked: root.leave()
            }
            AppButton {
                id: addButton
                objectName: "addItemConfirm"
                dense: true
                brand: AppPalette.steelBlue
                text: AppText.piAddItem
                onClicked: {
                    root.added(root.area, nameField.text)
                    root.close()
                }
            }
        }
    }
}
