import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Inspections

// One saved inspection: its details, counts and checklist by section; SAVE PDF and PRINT make
// its report. While either runs a ring takes the buttons' place.
Page {
    id: root
    objectName: "inspectionDetailPage"

    // The record as the history gives it.
    property var record: ({})
    readonly property alias detail: detail

    InspectionDetailPageState {
        id: detail
        record: root.record
        onNotice: (text, ms) => notice.show(text, ms)
    }

    background: Rectangle { color: AppPalette.canvas }

    header: AppBar {
        backName: "savedInspectionBack"
        titleName: "savedInspectionTitle"
        title: detail.title
        onBack: root.StackView.view.pop()

        BusyIndicator {
            objectName: "detailBusy"
            visible: detail.busy
            running: visible
            Layout.preferredWidth: 32
            Layout.preferredHeight: 32
        }
        AppButton {
            objectName: "savePdfButton"
            visible: !detail.busy
            dense: true
            kind: "outlined"
            iconName: "picture_as_pdf"
            text: AppText.savePdfCaps
            onClicked: detail.savePdf()
        }
        AppButton {
            objectName: "printButton"
            visible: !detail.busy
            dense: true
            iconName: "print"
            text: AppText.inspectionDetailPrint
            onClicked: detail.printReport()
        }
    }

    ScrollView {
        id: scroller
        objectName: "detailScroller"
        anchors.fill: parent
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            width: scroller.availableWidth
            spacing: 14

            Item { implicitHeight: 6 }

            KitCard {
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                implicitHeight: metaFlow.implicitHeight + 36
                radius: 16
                Flow {
                    id: metaFlow
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 18
                    spacing: 28
                    Repeater {
                        model: detail.meta
                        delegate: Column {
                            id: metaEntry
                            required property var modelData
                            spacing: 4
                            Text {
                                textFormat: Text.PlainText
                                text: metaEntry.modelData.label
                                color: AppPalette.slate
                                font.pixelSize: 11
                                font.weight: Font.Black
                                font.letterSpacing: 1
                            }
                            DataText {
                                objectName: "detailMeta-" + metaEntry.modelData.label
                                text: metaEntry.modelData.value
                                color: AppPalette.ink
                                font.pixelSize: 15
                                font.weight: Font.Bold
                            }
                        }
                    }
                }
            }

            Flow {
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                spacing: 8
                Repeater {
                    model: detail.chips
                    delegate: HistoryChip {
                        required property var modelData
                        text: modelData.text
                        colour: modelData.colour
                    }
                }
            }

            Repeater {
                model: detail.sections
                delegate: InspectionDetailSection {
                    required property var modelData
                    required property int index
                    objectName: "detailSection-" + index
                    Layout.fillWidth: true
                    Layout.leftMargin: 20
                    Layout.rightMargin: 20
                    section: modelData
                }
            }

            Item { implicitHeight: 12 }
        }
    }

    AppNoticeBar {
        id: notice
        objectName: "detailNotice"
    }
}
