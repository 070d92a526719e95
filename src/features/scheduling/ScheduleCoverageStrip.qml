pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Scheduling

// Seven daily cards, Monday first: who is scheduled, for how many hours, and whether the day is
// staffed around the clock.
Flickable {
    id: root

    required property MaintenanceSchedulePageState pageState

    implicitHeight: cards.implicitHeight
    contentWidth: cards.implicitWidth
    flickableDirection: Flickable.HorizontalFlick
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    Row {
        id: cards
        // Every card as tall as the tallest, whatever wraps.
        readonly property real tallest: {
            let h = 0
            for (let i = 0; i < children.length; ++i)
                h = Math.max(h, children[i].implicitHeight)
            return h
        }
        spacing: 8
        Repeater {
            model: root.pageState.coverage
            delegate: KitCard {
                id: card
                required property string title
                required property string staff
                required property string hours
                required property bool covered
                required property int index
                objectName: "coverageCard" + index
                width: 145
                implicitHeight: lines.implicitHeight + 24
                height: cards.tallest

                ColumnLayout {
                    id: lines
                    x: 12
                    y: 12
                    width: card.width - 24
                    spacing: 6
                    Text {
                        textFormat: Text.PlainText
                        objectName: "coverageTitle" + card.index
                        Layout.fillWidth: true
                        text: card.title
                        color: AppPalette.ink
                        font.pixelSize: 13
                        font.weight: Font.Bold
                        elide: Text.ElideRight
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "coverageStaff" + card.index
                        Layout.fillWidth: true
                        text: card.staff
                        color: AppPalette.slate
                        font.pixelSize: 12
                        wrapMode: Text.Wrap
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "coverageHours" + card.index
                        Layout.fillWidth: true
                        text: card.hours
                        color: AppPalette.slate
                        font.pixelSize: 12
                        wrapMode: Text.Wrap
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: badge.implicitHeight + 8
                        radius: 8
                        color: card.covered ? AppPalette.coveredFill : AppPalette.gapFill
                        Text {
                            id: badge
                            objectName: "coverageBadge" + card.index
                            anchors.centerIn: parent
                            width: parent.width - 12
                            horizontalAlignment: Text.AlignHCenter
                            text: card.covered ? AppText.schedCovered24 : AppText.schedNotContinuous
                            color: card.covered ? AppPalette.coveredGreen : AppPalette.amber
                            font.pixelSize: 11
                            font.weight: Font.Black
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }
        }
    }
}
