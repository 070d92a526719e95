pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Residents

// The directory list under its header, search field and error line.
Rectangle {
    id: view
    objectName: "residentDirectoryView"

    required property ResidentDirectoryPageState directory
    property bool canGoBack: false
    readonly property bool narrow: width < 900

    signal residentOpened(int position)
    signal backRequested()

    color: AppPalette.canvas

    BusyIndicator {
        objectName: "directoryLoading"
        anchors.centerIn: parent
        visible: view.directory.loading
        running: visible
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: view.narrow ? 16 : 24
        spacing: 14
        visible: !view.directory.loading

        // Header: title, where the list comes from, and the actions.
        GridLayout {
            Layout.fillWidth: true
            columns: view.narrow ? 1 : 2
            columnSpacing: 16
            rowSpacing: 12

            AppPageHeader {
                Layout.fillWidth: true
                icon: "groups_rounded"
                title: AppText.residents
                subtitle: view.directory.buildingLabel + " • " + view.directory.residentCount
                          + AppText.residentsCountJoin + view.directory.apartmentCount + AppText.apartmentsCountSuffix
            }

            Flow {
                Layout.fillWidth: view.narrow
                Layout.alignment: view.narrow ? Qt.AlignLeft : (Qt.AlignRight | Qt.AlignVCenter)
                Layout.preferredWidth: view.narrow ? -1 : implicitWidth
                spacing: 10

                AppButton {
                    objectName: "importExcelButton"
                    text: view.directory.busy ? AppText.importingExcel : AppText.importExcel
                    iconName: "upload_file"
                    busy: view.directory.busy
                    enabled: !view.directory.busy
                    onClicked: view.directory.importExcel()
                }
                AppButton {
                    objectName: "demoDataButton"
                    kind: "outlined"
                    text: AppText.demoData
                    iconName: "auto_awesome"
                    onClicked: view.directory.addDemo()
                }
                AppButton {
                    objectName: "refreshCloudButton"
                    kind: "outlined"
                    visible: view.directory.cloudReady
                    text: AppText.refreshCloud
                    iconName: "cloud_sync"
                    onClicked: view.directory.reload()
                }
            }
        }

        Rectangle {
            objectName: "directoryBanner"
            Layout.fillWidth: true
            implicitHeight: bannerRow.implicitHeight + 24
            radius: 14
            color: AppPalette.paleBlue
            border.width: 1
            border.color: AppPalette.alpha(AppPalette.brandBlue, 0.2)

            RowLayout {
                id: bannerRow
                anchors.fill: parent
                anchors.margins: 12
                anchors.leftMargin: 16
                spacing: 10
                MaterialIcon { name: "info_outline"; size: 20; color: AppPalette.brandBlue }
                Text {
                    Layout.fillWidth: true
                    text: AppText.residentDirectoryBanner
                    color: AppPalette.deepBlue
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                }
            }
        }

        AppTextArea {
            id: search
            objectName: "residentSearchField"
            countsAsInput: false
            Layout.fillWidth: true
            iconName: "search"
            hint: AppText.searchResidentsHint
            text: view.directory.searchText
            onTextChanged: if (text !== view.directory.searchText) view.directory.searchText = text
            trailing: ToolButton {
                objectName: "clearSearchButton"
                visible: search.text.length > 0
                implicitWidth: 40
                implicitHeight: 40
                ToolTip.text: AppText.clearSearch
                ToolTip.visible: hovered
                onClicked: search.text = ""
                contentItem: MaterialIcon { name: "close"; size: 20; color: AppPalette.slate }
            }
        }

        DataText {
            objectName: "directoryError"
            Layout.fillWidth: true
            visible: text !== ""
            text: view.directory.error
            color: AppPalette.danger
            font.pixelSize: 14
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
        }

        Text {
            objectName: "sharingProblem"
            Layout.fillWidth: true
            visible: text !== ""
            text: view.directory.sharingProblem
            textFormat: Text.PlainText
            color: AppPalette.failureRed
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }

        ListView {
            id: list
            objectName: "apartmentList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: view.directory.apartments.count > 0
            clip: true
            spacing: 12
            cacheBuffer: 600
            boundsBehavior: Flickable.StopAtBounds
            model: view.directory.apartments
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

            delegate: ApartmentCard {
                width: list.width - 12
                apartments: view.directory.apartments
                onResidentOpened: (position) => view.residentOpened(position)
            }
        }

        ResidentEmptyState {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: view.directory.apartments.count === 0
            noMatchLine: view.directory.noMatchLine
            onImportRequested: view.directory.importExcel()
        }

        Rectangle {
            objectName: "directoryBackBar"
            Layout.fillWidth: true
            visible: view.canGoBack
            implicitHeight: 64
            color: "white"
            radius: 14
            AppButton {
                objectName: "backToDashboardButton"
                anchors.centerIn: parent
                text: AppText.backToMainDashboard
                iconName: "arrow_back"
                onClicked: view.backRequested()
            }
        }
    }
}
