pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Scheduling

// "Choose a task": the library tasks offered, filtered by a search of their names and
// instructions. finished() gives the tapped template row, or null.
AppDialog {
    id: dialog
    objectName: "chooseTaskDialog"

    property var answer: null
    readonly property alias dialogState: form

    signal finished(var templateRow)

    function openWith(templates) {
        form.openWith(templates)
        searchField.text = ""
        answer = null
        open()
    }

    ChooseTaskDialogState { id: form }

    maxWidth: 528
    title: AppText.porterChooseTitle
    onClosed: finished(answer)

    content: Item {
        implicitWidth: 480
        implicitHeight: 430

        ColumnLayout {
            anchors.fill: parent
            spacing: 10

            AppTextField {
                id: searchField
                objectName: "chooseTaskSearch"
                countsAsInput: false
                Layout.fillWidth: true
                hint: AppText.porterSearchHint
                iconName: "search"
                onTextEdited: form.search = text
            }
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                DataText {
                    objectName: "chooseTaskEmpty"
                    anchors.centerIn: parent
                    visible: form.matches.count === 0
                    text: AppText.porterNoMatches
                    color: AppPalette.slate
                    font.pixelSize: 14
                }
                ListView {
                    id: list
                    objectName: "chooseTaskList"
                    anchors.fill: parent
                    clip: true
                    visible: form.matches.count > 0
                    model: form.matches
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar {}
                    // A row tapped: the dialog answers with it.
                    signal picked(var templateRow)
                    onPicked: (templateRow) => {
                        dialog.answer = templateRow
                        dialog.close()
                    }
                    delegate: ItemDelegate {
                        id: taskRow
                        // The template, handed back whole when tapped.
                        required property var row
                        required property int index
                        objectName: "chooseTaskRow-" + index
                        width: ListView.view.width
                        onClicked: list.picked(taskRow.row)
                        contentItem: ColumnLayout {
                            spacing: 2
                            DataText {
                                Layout.fillWidth: true
                                text: taskRow.row.title || ""
                                color: AppPalette.ink
                                font.pixelSize: 15
                                font.weight: Font.DemiBold
                                elide: Text.ElideRight
                            }
                            DataText {
                                Layout.fillWidth: true
                                visible: (taskRow.row.details || "") !== ""
                                text: taskRow.row.details || ""
                                color: AppPalette.slate
                                font.pixelSize: 13
                                wrapMode: Text.Wrap
                                maximumLineCount: 2
                                elide: Text.ElideRight
                            }
                        }
                        Rectangle {
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.bottom: parent.bottom
                            height: 1
                            color: AppPalette.line
                            visible: taskRow.index < taskRow.ListView.view.count - 1
                        }
                    }
                }
            }
        }
    }

    footer: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        AppButton {
            objectName: "chooseTaskCancel"
            Layout.rightMargin: 16
            Layout.bottomMargin: 12
            dense: true
            kind: "text"
            text: AppText.cancelCaps
            onClicked: dialog.leave()
        }
    }
}
