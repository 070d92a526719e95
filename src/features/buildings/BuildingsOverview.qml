pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Buildings

// The buildings page's own screen: header, totals, search and legend above the floor cards,
// which the list makes only while they are in view; the way back to the inspections below.
Item {
    id: root
    objectName: "buildingsOverview"

    required property BuildingsPageState pageState

    signal addRequested()
    signal apartmentOpened(string number)
    signal apartmentEditRequested(string number)
    signal backToInspections()

    readonly property bool narrow: width < 720


    Rectangle {
        anchors.fill: parent
        color: AppPalette.canvas
    }

    BusyIndicator {
        objectName: "buildingsProgress"
        anchors.centerIn: parent
        visible: root.pageState.busy
        running: visible
    }

    ColumnLayout {
        anchors.fill: parent
        visible: !root.pageState.busy
        spacing: 0

        ColumnLayout {
            id: headerColumn
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.topMargin: 20
            Layout.bottomMargin: 12
            spacing: 12

            GridLayout {
                Layout.fillWidth: true
                columns: root.narrow ? 1 : 2
                columnSpacing: 16
                rowSpacing: 12

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    Text {
                        objectName: "buildingsTitle"
                        Layout.fillWidth: true
                        text: AppText.buildings
                        color: AppPalette.ink
                        font.pixelSize: 26
                        font.weight: Font.Black
                        wrapMode: Text.Wrap
                    }
                    DataText {
                        objectName: "buildingsSummary"
                        Layout.fillWidth: true
                        text: root.pageState.summary
                        color: AppPalette.slate
                        font.pixelSize: 14
                    }
                }
                AppButton {
                    dense: true
                    objectName: "addApartmentButton"
                    Layout.alignment: root.narrow ? Qt.AlignLeft : Qt.AlignRight | Qt.AlignVCenter
                    text: AppText.buildingsAddApartment
                    iconName: "add_home"
                    onClicked: root.addRequested()
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                BuildingStat {
                    objectName: "statTotal"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    label: AppText.totalCaps
                    value: root.pageState.totalCount
                    accent: AppPalette.steelBlue
                }
                BuildingStat {
                    objectName: "statOccupied"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    label: AppText.buildingsOccupied
                    value: root.pageState.occupiedCount
                    accent: AppPalette.teal
                }
                BuildingStat {
                    objectName: "statVacant"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    label: AppText.buildingsVacant
                    value: root.pageState.vacantCount
                    accent: AppPalette.amber
                }
            }

            AppTextField {
                labelAbove: true
                objectName: "apartmentSearch"
                countsAsInput: false
                Layout.fillWidth: true
                iconName: "search"
                hint: AppText.buildingsSearchHint
                text: root.pageState.search
                onTextEdited: root.pageState.search = text
            }

            ApartmentTypeLegend {
                Layout.fillWidth: true
                types: root.pageState.unitTypes
            }

            Text {
                objectName: "noMatches"
                visible: root.pageState.matchCount === 0 && root.pageState.totalCount > 0
                text: AppText.buildingsNoApartments
                color: AppPalette.slate
                font.pixelSize: 14
            }
        }

        ListView {
            id: floorList
            objectName: "floorList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 12
            // Room below the last floor.
            bottomMargin: 24
            cacheBuffer: 400
            boundsBehavior: Flickable.StopAtBounds
            model: root.pageState.floors
            ScrollBar.vertical: ScrollBar {}

            delegate: Item {
                id: floorSlot
                required property int index
                required property string title
                required property string subtitle
                required property var apartments
                required property bool expanded
                required property bool anyFootage

                width: floorList.width
                implicitHeight: card.implicitHeight
                height: implicitHeight

                FloorCard {
                    id: card
                    objectName: "floorCard-" + floorSlot.title
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.leftMargin: 24
                    anchors.rightMargin: 24
                    title: floorSlot.title
                    subtitle: floorSlot.subtitle
                    apartments: floorSlot.apartments
                    expanded: floorSlot.expanded
                    anyFootage: floorSlot.anyFootage
                    viewTop: floorList.contentY - floorSlot.y
                    viewBottom: viewTop + floorList.height
                    onToggled: root.pageState.floors.toggle(floorSlot.index)
                    onApartmentOpened: (number) => root.apartmentOpened(number)
                    onApartmentEditRequested: (number) => root.apartmentEditRequested(number)
                }
            }
        }

        AppDivider {
            Layout.fillWidth: true
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: backButton.implicitHeight + 24
            color: "white"
            AppButton {
                dense: true
                id: backButton
                objectName: "backToInspectionsButton"
                anchors.fill: parent
                anchors.margins: 12
                text: AppText.buildingsBackToInspections
                iconName: "checklist"
                onClicked: root.backToInspections()
            }
        }
    }
}
