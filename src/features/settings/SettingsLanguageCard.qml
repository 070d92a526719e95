import QtQuick
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui

// The interface language: English or Spanish, the current one shown.
KitCard {
    id: card
    objectName: "languageCard"

    signal chosen(string code)

    implicitHeight: content.implicitHeight + 44

    ColumnLayout {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 22
        spacing: 16

        RowLayout {
            Layout.fillWidth: true
            spacing: 14
            IconTile {
                Layout.alignment: Qt.AlignTop
                icon: "language"
                radius: 14
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Text {
                    objectName: "languageTitle"
                    Layout.fillWidth: true
                    text: AppText.language
                    color: AppPalette.ink
                    font.pixelSize: 17
                    font.weight: Font.Black
                    wrapMode: Text.Wrap
                }
                Text {
                    objectName: "languageDescription"
                    Layout.fillWidth: true
                    text: AppText.languageDescription
                    color: AppPalette.slate
                    font.pixelSize: 13
                    wrapMode: Text.Wrap
                }
            }
        }

        AppDropdown {
            objectName: "languageChoice"
            Layout.fillWidth: true
            Layout.maximumWidth: 360
            labelAbove: false
            label: AppText.language
            icon: "translate"
            items: [{ value: "en", label: AppText.languageEnglish },
                    { value: "es", label: AppText.languageSpanish }]
            value: AppText.languageCode
            onChosen: (value) => card.chosen(value)
        }
    }
}
