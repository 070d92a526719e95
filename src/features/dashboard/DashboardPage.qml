import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Dashboard

// The dashboard: the property overview, the local weather, clock and calendar, five metrics,
// the cloud directory sync, the activity cards, three operational cards, the newest service
// requests and three quick tiles. Every link opens a new shell at its module.
Rectangle {
    id: page
    objectName: "dashboardPage"

    readonly property alias pageState: dash
    // The directory's sync card, handed over by the shell (the directory is another module).
    property Component directorySyncCard: null
    // Every link replaces the shell with a new one at its module; a module the user's level does
    // not allow opens the level's first module instead, and that shell says why.
    function openModule(module) {
        dash.openModule(module)
    }
    // The list's width decides the layout.
    readonly property real listWidth: list.width
    readonly property bool wideGrid: listWidth >= 1300
    readonly property bool roomy: listWidth >= 1000
    readonly property real sideMargin: roomy ? 30 : 18
    readonly property real contentWidth: Math.max(0, listWidth - 2 * sideMargin)
    // As many metric cards (210 to 330 pixels) as fit in a row, sharing its width.
    readonly property int metricsPerRow: Math.max(1, Math.min(5, Math.floor((contentWidth + 16) / (210 + 16))))
    readonly property real metricWidth: Math.min(330, Math.max(210, (contentWidth - (metricsPerRow - 1) * 16) / metricsPerRow))

    // Antialiased for the shell's first frame, as the shell's own fill (HomePage.qml).
    color: AppPalette.canvas
    antialiasing: true

    DashboardPageState { id: dash }

    Component.onCompleted: dash.start()

    BusyIndicator {
        objectName: "dashboardLoading"
        anchors.centerIn: parent
        visible: dash.loading
        running: visible
    }

    Flickable {
        id: list
        objectName: "dashboardList"
        anchors.fill: parent
        visible: !dash.loading
        clip: true
        // Always pullable, even when the content is shorter than the page.
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.DragOverBounds
        contentWidth: width
        contentHeight: Math.max(column.implicitHeight + 48, height + 1)

        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: page.sideMargin
            y: 24
            width: page.contentWidth
            spacing: 22

            Rectangle {
                objectName: "dashboardError"
                Layout.fillWidth: true
                visible: dash.error !== ""
                implicitHeight: errorText.implicitHeight + 24
                radius: 14
                color: AppPalette.failureFill
                border.width: 1
                border.color: AppPalette.failureLine
                Text {
                    id: errorText
                    objectName: "dashboardErrorText"
                    anchors.fill: parent
                    anchors.margins: 12
                    text: dash.error
                    color: AppPalette.failureRed
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                }
            }

            DashboardOverviewCard {
                Layout.fillWidth: true
                title: dash.overviewTitle
                subtitle: dash.overviewSubtitle
                onViewBuildings: page.openModule(2)
                onNewRequest: page.openModule(4)
            }

            LocalInfoWidget {
                Layout.fillWidth: true
                address: dash.address
            }

            Flow {
                objectName: "metricRow"
                Layout.fillWidth: true
                spacing: 16

                MetricCard {
                    objectName: "metricApartments"
                    width: page.metricWidth
                    height: 168
                    label: AppText.srLocationApartments
                    value: String(dash.apartmentCount)
                    icon: "apartment"
                    color: AppPalette.brandBlue
                    tapAction: () => page.openModule(2)
                }
                MetricCard {
                    objectName: "metricOccupied"
                    width: page.metricWidth
                    height: 168
                    label: AppText.buildingsOccupied
                    value: String(dash.occupied)
                    detail: dash.occupancyCaption !== "" ? dash.occupancyCaption : null
                    icon: "people"
                    color: AppPalette.teal
                    tapAction: () => page.openModule(1)
                }
                MetricCard {
                    objectName: "metricOpenOrders"
                    width: page.metricWidth
                    height: 168
                    label: AppText.dashOpenWorkOrdersMetric
                    value: String(dash.openOrders)
                    detail: dash.urgentCaption
                    icon: "build"
                    color: AppPalette.amber
                    tapAction: () => page.openModule(4)
                }
                MetricCard {
                    objectName: "metricInspections"
                    width: page.metricWidth
                    height: 168
                    label: AppText.dashInspectionsMetric
                    value: String(dash.inspectionCount)
                    icon: "fact_check"
                    color: AppPalette.violet
                    tapAction: () => page.openModule(3)
                }
                MetricCard {
                    objectName: "metricPackages"
                    width: page.metricWidth
                    height: 168
                    label: AppText.dashPackagesMetric
                    value: String(dash.packagesAwaitingPickup)
                    detail: dash.packagesCaption
                    icon: "inventory_2"
                    color: AppPalette.green
                    tapAction: () => page.openModule(6)
                }
            }

            // Made only with a ready cloud.
            Loader {
                objectName: "directorySyncSlot"
                Layout.fillWidth: true
                active: dash.cloudReady && page.directorySyncCard !== null
                visible: active
                sourceComponent: page.directorySyncCard
            }

            ShiftLogCard {
                Layout.fillWidth: true
                onNotice: (text, ms) => dashboardNotice.show(text, ms)
            }

            // Takes no room while hidden.
            OrganizationActivityCard {
                Layout.fillWidth: true
            }

            GridLayout {
                id: operational
                objectName: "operationalGrid"
                Layout.fillWidth: true
                columns: page.wideGrid ? 2 : 1
                columnSpacing: 16
                rowSpacing: 16

                // From the page's width rather than the grid's own, which the cards' sizes set.
                readonly property real cardWidth: (page.contentWidth - (columns - 1) * columnSpacing) / columns
                readonly property real cardHeight: cardWidth / (page.roomy ? 2.0 : 1.7)

                OperationalCard {
                    objectName: "operationalDirectory"
                    Layout.preferredWidth: operational.cardWidth
                    Layout.preferredHeight: operational.cardHeight
                    title: AppText.residents
                    description: AppText.dashDirectoryDescription
                    valueLine: AppText.apartmentResidentMany.arg(dash.residentCount)
                    icon: "people"
                    color: AppPalette.teal
                    buttonLabel: AppText.dashOpenDirectory
                    onActivated: page.openModule(1)
                }
                OperationalCard {
                    objectName: "operationalMaintenance"
                    Layout.preferredWidth: operational.cardWidth
                    Layout.preferredHeight: operational.cardHeight
                    title: AppText.dashMaintenanceQueue
                    description: AppText.dashMaintenanceDescription
                    valueLine: AppText.dashOpenValue.arg(dash.openOrders)
                    icon: "build"
                    color: AppPalette.amber
                    buttonLabel: AppText.apartmentOpenWorkOrders
                    onActivated: page.openModule(4)
                }
                OperationalCard {
                    objectName: "operationalPackages"
                    Layout.preferredWidth: operational.cardWidth
                    Layout.preferredHeight: operational.cardHeight
                    title: AppText.dashFrontDeskPackages
                    description: AppText.dashFrontDeskDescription
                    valueLine: AppText.dashAwaitingValue.arg(dash.packagesAwaitingPickup)
                    icon: "inventory_2"
                    color: AppPalette.green
                    buttonLabel: AppText.dashOpenFrontDesk
                    onActivated: page.openModule(6)
                }
            }

            SectionCard {
                id: recent
                objectName: "recentRequestsCard"
                Layout.fillWidth: true
                title: AppText.dashRecentRequests
                subtitle: dash.hasOrders ? AppText.dashRecentRequestsSubtitle : AppText.dashNoRequestsYet
                trailing: AppButton {
                    objectName: "viewAllButton"
                    visible: dash.hasOrders
                    kind: "text"
                    dense: true
                    text: AppText.dashViewAll
                    onClicked: page.openModule(4)
                }
                child: ColumnLayout {
                    spacing: 0
                    Repeater {
                        model: dash.recentOrders
                        delegate: RecentOrderRow {
                            required property var modelData
                            required property int index
                            Layout.fillWidth: true
                            order: modelData
                            divider: index > 0
                        }
                    }
                    Text {
                        objectName: "noRequestsText"
                        Layout.fillWidth: true
                        Layout.topMargin: 8
                        Layout.bottomMargin: 8
                        visible: !dash.hasOrders
                        text: AppText.dashCreateFirstRequest
                        color: AppPalette.slate
                        font.pixelSize: 13
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                    }
                }
            }

            Flow {
                objectName: "quickTiles"
                Layout.fillWidth: true
                spacing: 16

                QuickTile {
                    objectName: "quickInspections"
                    title: AppText.inspections
                    subtitle: AppText.dashInspectionsTile
                    icon: "fact_check"
                    color: AppPalette.violet
                    onActivated: page.openModule(3)
                }
                QuickTile {
                    objectName: "quickReports"
                    title: AppText.dashReportsTitle
                    subtitle: AppText.dashReportsTile
                    icon: "insights"
                    color: AppPalette.brandBlue
                    onActivated: page.openModule(7)
                }
                QuickTile {
                    objectName: "quickBranding"
                    title: AppText.dashBrandingTitle
                    subtitle: AppText.dashBrandingTile
                    icon: "palette"
                    color: AppPalette.teal
                    onActivated: page.openModule(8)
                }
            }
        }
    }

    AppNoticeBar {
        id: dashboardNotice
        objectName: "dashboardNotice"
    }

    PullToRefresh {
        objectName: "dashboardPullToRefresh"
        flickable: list
        refreshing: dash.refreshing
        onRefreshRequested: dash.refresh()
    }
}
