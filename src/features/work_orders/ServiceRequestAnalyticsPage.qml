import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.WorkOrders

// The service request analytics: every request of the store counted once when the page opens,
// with the PDF export of the same figures. Pushed as a full page without arguments.
Page {
    id: root
    objectName: "serviceRequestAnalyticsPage"

    readonly property alias pageState: analytics

    ServiceRequestAnalyticsPageState {
        id: analytics
        onNotice: (text, ms) => notice.show(text, ms)
    }

    // Until the list is read the page shows only its spinner; an export leaves the figures.
    readonly property bool reading: analytics.activity === "read"

    background: Rectangle { color: AppPalette.canvas }

    header: AppBar {
        objectName: "analyticsAppBar"
        visible: !root.reading
        backName: "analyticsBack"
        showBack: root.StackView.view !== null
        title: AppText.analyticsTitle
        leadingMargin: root.StackView.view ? 4 : 20
        trailingMargin: 0
        onBack: root.StackView.view.pop()
    }

    BusyIndicator {
        objectName: "analyticsLoading"
        anchors.centerIn: parent
        visible: root.reading
        running: root.reading
    }

    DataText {
        objectName: "analyticsLoadError"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 560)
        visible: !root.reading && analytics.error !== ""
        text: analytics.error
        color: AppPalette.danger
        font.pixelSize: 15
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
    }

    ScrollView {
        id: scroller
        objectName: "analyticsScroller"
        anchors.fill: parent
        visible: !root.reading && analytics.error === ""
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            id: column
            x: Math.max(0, (scroller.availableWidth - width) / 2)
            width: Math.min(scroller.availableWidth, 1400)
            spacing: 18

            Item { implicitHeight: 6 }

            Text {
                Layout.fillWidth: true
                Layout.leftMargin: 24
                Layout.rightMargin: 24
                text: AppText.analyticsHeading
                color: AppPalette.steelBlue
                font.pixelSize: 22
                font.weight: Font.Black
                font.letterSpacing: 0.4
                wrapMode: Text.Wrap
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 24
                Layout.rightMargin: 24
                spacing: 16
                Text {
                    Layout.fillWidth: true
                    text: AppText.analyticsIntro
                    color: AppPalette.slate
                    font.pixelSize: 14
                    wrapMode: Text.Wrap
                }
                AppButton {
                    objectName: "generatePdfButton"
                    text: AppText.analyticsGeneratePdf
                    iconName: "picture_as_pdf"
                    brand: AppPalette.steelBlue
                    // Building and writing the report can take seconds: the ring shows at once.
                    busy: analytics.activity === "pdf"
                    enabled: analytics.activity === ""
                    onClicked: analytics.savePdf()
                }
            }

            Flow {
                objectName: "analyticsMetrics"
                Layout.fillWidth: true
                Layout.leftMargin: 24
                Layout.rightMargin: 24
                spacing: 14

                AnalyticsMetricTile {
                    objectName: "metricTotal"
                    label: AppText.analyticsTotalRequests
                    value: String(analytics.total)
                    accent: AppPalette.steelBlue
                    icon: "confirmation_number"
                }
                AnalyticsMetricTile {
                    objectName: "metricOpen"
                    label: AppText.analyticsOpenActive
                    value: String(analytics.open)
                    accent: AppPalette.amber
                    icon: "pending_actions"
                }
                AnalyticsMetricTile {
                    objectName: "metricCompleted"
                    label: AppText.completedCountCaps
                    value: String(analytics.completed)
                    accent: AppPalette.teal
                    icon: "task_alt"
                }
                AnalyticsMetricTile {
                    objectName: "metricEmergency"
                    label: AppText.analyticsEmergency
                    value: String(analytics.emergency)
                    accent: AppPalette.emergencyRed
                    icon: "warning"
                }
                AnalyticsMetricTile {
                    objectName: "metricCost"
                    label: AppText.analyticsTrackedCost
                    value: analytics.costText
                    accent: AppPalette.violet
                    icon: "payments"
                }
                AnalyticsMetricTile {
                    objectName: "metricAverage"
                    label: AppText.analyticsAverageTime
                    value: analytics.averageText
                    accent: AppPalette.timerViolet
                    icon: "timer"
                }
            }

            AnalyticsBarCard {
                objectName: "categoryCard"
                Layout.fillWidth: true
                Layout.leftMargin: 24
                Layout.rightMargin: 24
                title: AppText.analyticsByCategory
                line: AppText.analyticsByCategoryLine
                emptyText: AppText.analyticsNoCategoryData
                rowPrefix: "categoryRow"
                rows: analytics.categoryRows
            }

            AnalyticsBarCard {
                objectName: "typeCard"
                Layout.fillWidth: true
                Layout.leftMargin: 24
                Layout.rightMargin: 24
                title: AppText.analyticsByType
                line: AppText.analyticsByTypeLine
                emptyText: AppText.analyticsNoTypeData
                rowPrefix: "typeRow"
                rows: analytics.typeRows
            }

            AnalyticsCompletionCard {
                Layout.fillWidth: true
                Layout.leftMargin: 24
                Layout.rightMargin: 24
                sentence: analytics.completionText
            }

            Rectangle {
                objectName: "analyticsNote"
                Layout.fillWidth: true
                Layout.leftMargin: 24
                Layout.rightMargin: 24
                implicitHeight: noteRow.implicitHeight + 32
                radius: 14
                color: AppPalette.tint(AppPalette.steelBlue)
                RowLayout {
                    id: noteRow
                    anchors.fill: parent
                    anchors.margins: 16
                    spacing: 12
                    MaterialIcon { name: "insights"; size: 22; color: AppPalette.steelBlue }
                    Text {
                        Layout.fillWidth: true
                        text: AppText.analyticsFutureNote
                        color: AppPalette.ink
                        font.pixelSize: 13
                        wrapMode: Text.Wrap
                    }
                }
            }

            Item { implicitHeight: 18 }
        }
    }

    AppNoticeBar {
        id: notice
        objectName: "analyticsNotice"
    }
}
