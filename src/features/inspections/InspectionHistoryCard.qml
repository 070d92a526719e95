import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui

// One saved inspection of the history: its date, time, type and inspector, its counts, a menu
// with the deletion and a link to the detail (a tap anywhere on the card).
KitCard {
    id: root

    // A card map of InspectionHistoryPageState.cards.
    property var card: ({})

    signal opened()
    signal deleteRequested()

    implicitHeight: column.implicitHeight + 36
    radius: 16

    TapHandler { onTapped: root.opened() }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 18
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 14
            IconTile {
                icon: "checklist"
                accent: AppPalette.steelBlue
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    textFormat: Text.PlainText
                    objectName: "historyCardDate"
                    Layout.fillWidth: true
                    text: root.card.date ?? ""
                    color: AppPalette.ink
                    font.pixelSize: 18
                    font.weight: Font.Bold
                    elide: Text.ElideRight
                }
                DataText {
                    objectName: "historyCardLine"
                    Layout.fillWidth: true
                    text: root.card.line ?? ""
                    color: AppPalette.slate
                    font.pixelSize: 13
                    wrapMode: Text.Wrap
                }
            }
            ToolButton {
                objectName: "historyCardMenu"
                contentItem: MaterialIcon { name: "more_vert"; size: 22; color: AppPalette.slate }
                onClicked: menu.open()
                AppMenu {
                    id: menu
                    MenuItem {
                        objectName: "historyCardDelete"
                        text: AppText.savedInspectionDeleteAction
                        onTriggered: root.deleteRequested()
                    }
                }
            }
        }
        Flow {
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: root.card.chips ?? []
                delegate: HistoryChip {
                    required property var modelData
                    text: modelData.text
                    colour: modelData.colour
                }
            }
        }
        Text {
            Layout.alignment: Qt.AlignRight
            text: AppText.savedInspectionOpen
            color: AppPalette.steelBlue
            font.pixelSize: 13
            font.weight: Font.Bold
        }
    }
}
