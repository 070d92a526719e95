import QtQuick
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui

// The leave guard's question ("Discard the unsaved changes?") over the window, with KEEP and
// DISCARD: the one place it is asked. A screen whose ways out the guard watches holds one (the
// shell, a page shown before it).
Item {
    Connections {
        target: LeaveGuard
        function onAsked() {
            const dialog = discardDialogSlot.dialog()
            dialog.discard = false
            dialog.open()
        }
    }
    DialogSlot {
        id: discardDialogSlot
        sourceComponent: Component {
            AppDialog {
                id: discardDialog
                objectName: "discardDialog"
                maxWidth: 460
                padding: 22

                property bool discard: false

                onClosed: LeaveGuard.answer(discard)

                contentItem: ColumnLayout {
                    spacing: 18
                    Text {
                        textFormat: Text.PlainText
                        objectName: "discardQuestion"
                        Layout.fillWidth: true
                        text: LeaveGuard.question
                        color: AppPalette.ink
                        font.pixelSize: 16
                        font.weight: Font.DemiBold
                        wrapMode: Text.Wrap
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        Item { Layout.fillWidth: true }
                        AppButton {
                            objectName: "keepInputButton"
                            dense: true
                            kind: "text"
                            brand: AppPalette.steelBlue
                            text: AppText.noKeepCaps
                            onClicked: discardDialog.close()
                        }
                        AppButton {
                            objectName: "discardInputButton"
                            dense: true
                            brand: AppPalette.danger
                            text: AppText.yesDiscardCaps
                            onClicked: {
                                discardDialog.discard = true
                                discardDialog.close()
                            }
                        }
                    }
                }
            }
        }
    }
}
