import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Dashboard

// The weather at the property, the local time and this month's calendar: three cards in one row
// from 880 pixels, stacked below that.
Flow {
    id: root
    objectName: "localInfoWidget"

    // The property's address, as the dashboard loaded it.
    property string address
    readonly property alias infoState: info
    readonly property bool oneRow: width >= 880
    readonly property real cardWidth: oneRow ? (width - 28) / 3 : width

    spacing: 14

    LocalInfoWidgetState {
        id: info
        address: root.address
    }

    Component.onCompleted: info.open()

    LocalInfoCard {
        id: weatherCard
        objectName: "weatherCard"
        width: root.cardWidth
        height: root.oneRow ? Math.max(implicitHeight, clockCard.implicitHeight, calendarCard.implicitHeight) : implicitHeight
        accent: AppPalette.brandBlue
        icon: info.weatherIcon

        header: RowLayout {
            width: parent ? parent.width : 0
            spacing: 8
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 3
                Text {
                    text: AppText.weatherCaption
                    color: AppPalette.slate
                    font.pixelSize: 11
                    font.weight: Font.Black
                    font.letterSpacing: 1
                }
                Text {
                    objectName: "weatherLocation"
                    Layout.fillWidth: true
                    text: info.locationLabel
                    color: AppPalette.ink
                    font.pixelSize: 15
                    font.weight: Font.Bold
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    textFormat: Text.PlainText
                }
            }
            Item {
                Layout.alignment: Qt.AlignTop
                implicitWidth: 32
                implicitHeight: 32
                ToolButton {
                    objectName: "weatherRefreshButton"
                    anchors.fill: parent
                    padding: 0
                    visible: !info.refreshing
                    enabled: !info.refreshing
                    onClicked: info.refreshWeather()
                    ToolTip.visible: hovered
                    ToolTip.text: AppText.weatherRefreshTooltip
                    contentItem: MaterialIcon {
                        name: "refresh"
                        size: 20
                        color: AppPalette.brandBlue
                    }
                }
                BusyIndicator {
                    objectName: "weatherRefreshing"
                    anchors.centerIn: parent
                    width: 20
                    height: 20
                    padding: 0
                    visible: info.refreshing
                    running: visible
                }
            }
        }

        // Positioned rather than laid out: the lines wrap with the card's width, and a column takes
        // the heights they wrap to, where a layout can keep the heights from before a resize.
        body: Column {
            width: parent ? parent.width : 0
            spacing: 8

            ProgressBar {
                objectName: "weatherProgress"
                width: parent.width
                height: 3
                visible: info.loading
                indeterminate: true
            }

            Item {
                objectName: "weatherReading"
                width: parent.width
                height: Math.max(temperature.height, readingLines.height, readingIcon.height)
                visible: !info.loading && info.hasReading

                Text {
                    id: temperature
                    textFormat: Text.PlainText
                    objectName: "weatherTemperature"
                    anchors.verticalCenter: parent.verticalCenter
                    text: info.temperatureText
                    color: AppPalette.ink
                    font.pixelSize: 40
                    font.weight: Font.Black
                }
                Column {
                    id: readingLines
                    x: temperature.width + 12
                    width: Math.max(0, parent.width - x - readingIcon.width - 12)
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    Text {
                        objectName: "weatherDescription"
                        textFormat: Text.PlainText
                        width: parent.width
                        text: info.description
                        color: AppPalette.ink
                        font.pixelSize: 12
                        font.weight: Font.Bold
                        elide: Text.ElideRight
                    }
                    Text {
                        objectName: "weatherDetails"
                        textFormat: Text.PlainText
                        width: parent.width
                        text: info.detailsLine
                        color: AppPalette.slate
                        font.pixelSize: 11
                        wrapMode: Text.Wrap
                    }
                    Text {
                        objectName: "weatherUpdated"
                        textFormat: Text.PlainText
                        width: parent.width
                        text: info.updatedLine
                        color: AppPalette.slate
                        font.pixelSize: 11
                        elide: Text.ElideRight
                    }
                }
                MaterialIcon {
                    id: readingIcon
                    objectName: "weatherReadingIcon"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    name: info.weatherIcon
                    size: 28
                    color: AppPalette.brandBlue
                }
            }

            // The message: alone without a reading, under the kept reading after a failed refresh.
            Item {
                objectName: "weatherMessageRow"
                width: parent.width
                height: Math.max(messageIcon.height, message.height)
                visible: !info.loading && info.error !== ""
                MaterialIcon {
                    id: messageIcon
                    name: "info_outline"
                    size: 18
                    color: AppPalette.slate
                }
                Text {
                    id: message
                    textFormat: Text.PlainText
                    objectName: "weatherMessage"
                    x: messageIcon.width + 8
                    width: Math.max(0, parent.width - x)
                    text: info.error
                    color: AppPalette.slate
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                }
            }
        }
    }

    LocalInfoCard {
        id: clockCard
        objectName: "clockCard"
        width: root.cardWidth
        height: weatherCard.height > 0 && root.oneRow ? weatherCard.height : implicitHeight
        accent: AppPalette.teal
        icon: "schedule"

        header: ColumnLayout {
            width: parent ? parent.width : 0
            spacing: 3
            Text {
                text: AppText.localTimeCaption
                color: AppPalette.slate
                font.pixelSize: 11
                font.weight: Font.Black
                font.letterSpacing: 1
            }
            Text {
                objectName: "clockText"
                textFormat: Text.PlainText
                text: info.clockText
                color: AppPalette.ink
                font.pixelSize: 20
                font.weight: Font.Bold
            }
        }
        body: Text {
            objectName: "dateText"
            textFormat: Text.PlainText
            width: parent ? parent.width : 0
            text: info.dateText
            color: AppPalette.slate
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
    }

    LocalInfoCard {
        id: calendarCard
        objectName: "calendarCard"
        width: root.cardWidth
        height: root.oneRow ? weatherCard.height : implicitHeight
        accent: AppPalette.violet
        icon: "calendar_today"

        header: ColumnLayout {
            width: parent ? parent.width : 0
            spacing: 3
            Text {
                text: AppText.calendarCaption
                color: AppPalette.slate
                font.pixelSize: 11
                font.weight: Font.Black
                font.letterSpacing: 1
            }
            Text {
                objectName: "calendarMonth"
                textFormat: Text.PlainText
                text: info.monthName
                color: AppPalette.ink
                font.pixelSize: 15
                font.weight: Font.Bold
            }
        }
        body: MonthGrid {
            width: parent ? parent.width : 0
            blanks: info.leadingBlanks
            days: info.daysInMonth
            today: info.today
            letters: info.weekdayLetters
        }
    }
}
