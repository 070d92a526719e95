pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Buildings

// One apartment: its number, floor and residents, and what the other modules hold for it. The
// screens of those modules are opened by whoever pushed this page, through the signals below.
Page {
    id: root
    objectName: "apartmentProfilePage"

    property string apartmentNumber
    // Resident JSON maps, as the buildings page gives them.
    property var residents: []
    readonly property alias profile: profile

    signal residentOpened(var resident)
    signal workOrdersOpened(string apartmentNumber)
    signal incidentReportsOpened(string apartmentNumber)
    signal inspectionHistoryOpened(string apartmentNumber)
    // START NEW INSPECTION: whoever pushed this page asks for the kind and opens the inspection.
    signal inspectionRequested(string apartmentNumber, string residentName)

    // Set while a new inspection is open: the panel reads again when the profile shows again.
    property bool inspectionOpen: false

    ApartmentProfileState {
        id: profile
        apartmentNumber: root.apartmentNumber
        residents: root.residents
    }

    StackView.onActivated: {
        if (inspectionOpen) {
            inspectionOpen = false
            profile.readInspections()
        }
    }

    background: Rectangle { color: AppPalette.canvas }

    header: AppBar {
        backName: "profileBack"
        titleName: "profileAppBarTitle"
        title: profile.title
        trailingMargin: 0
        onBack: root.StackView.view.pop()
    }

    ScrollView {
        id: scroller
        objectName: "profileScroller"
        anchors.fill: parent
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            width: scroller.availableWidth
            spacing: 16

            Item { implicitHeight: 8 }

            // Header
            Rectangle {
                objectName: "profileHeader"
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                implicitHeight: headerRow.implicitHeight + 44
                radius: 22
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: AppPalette.steelBlue }
                    GradientStop { position: 1; color: AppPalette.violet }
                }

                RowLayout {
                    id: headerRow
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.margins: 22
                    spacing: 18

                    Rectangle {
                        implicitWidth: 72
                        implicitHeight: 72
                        radius: 18
                        color: AppPalette.alpha("white", 0.2)
                        DataText {
                            anchors.centerIn: parent
                            width: parent.width - 8
                            horizontalAlignment: Text.AlignHCenter
                            text: root.apartmentNumber
                            color: "white"
                            font.pixelSize: 20
                            font.weight: Font.Black
                            elide: Text.ElideRight
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 4
                        Text {
                            text: AppText.apartmentProfileHeading
                            color: AppPalette.alpha("white", 0.85)
                            font.pixelSize: 11
                            font.weight: Font.Bold
                            font.letterSpacing: 1
                        }
                        DataText {
                            objectName: "profileTitle"
                            Layout.fillWidth: true
                            text: profile.title
                            color: "white"
                            font.pixelSize: 26
                            font.weight: Font.Black
                            elide: Text.ElideRight
                        }
                        DataText {
                            objectName: "profileLine"
                            Layout.fillWidth: true
                            text: profile.headerLine
                            color: AppPalette.alpha("white", 0.8)
                            font.pixelSize: 14
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }

            ProfileSection {
                objectName: "residentsSection"
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                title: AppText.residentsHeading
                icon: "people"
                accent: AppPalette.teal

                Text {
                    objectName: "noResidents"
                    Layout.fillWidth: true
                    visible: profile.residentRows.length === 0
                    text: AppText.apartmentNoResidents
                    color: AppPalette.slate
                    font.pixelSize: 14
                    wrapMode: Text.Wrap
                }
                Repeater {
                    model: profile.residentRows
                    delegate: ResidentRow {
                        id: residentDelegate
                        required property var modelData
                        Layout.fillWidth: true
                        objectName: "residentRow-" + residentDelegate.modelData.index
                        name: residentDelegate.modelData.name
                        subtitle: residentDelegate.modelData.subtitle
                        onClicked: root.residentOpened(profile.residentAt(residentDelegate.modelData.index))
                    }
                }
            }

            ProfileSection {
                objectName: "inspectionSection"
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                title: AppText.apartmentInspectionSection
                icon: "checklist"
                accent: AppPalette.steelBlue

                Text {
                    Layout.fillWidth: true
                    text: AppText.inspectionPanelText
                    color: AppPalette.slate
                    font.pixelSize: 14
                    wrapMode: Text.Wrap
                }
                Flow {
                    Layout.fillWidth: true
                    spacing: 10
                    AppButton {
                        dense: true
                        objectName: "startInspectionButton"
                        text: AppText.inspectionStartNew
                        iconName: "add_task"
                        brand: AppPalette.steelBlue
                        onClicked: root.inspectionRequested(root.apartmentNumber, profile.firstResidentName)
                    }
                    AppButton {
                        dense: true
                        objectName: "inspectionHistoryButton"
                        kind: "outlined"
                        outline: AppPalette.alpha(AppPalette.steelBlue, 0.45)
                        text: profile.historyLabel
                        iconName: "history"
                        brand: AppPalette.steelBlue
                        onClicked: root.inspectionHistoryOpened(root.apartmentNumber)
                    }
                }
                ProgressBar {
                    objectName: "inspectionProgress"
                    Layout.fillWidth: true
                    visible: profile.busy
                    indeterminate: true
                }
                DataText {
                    objectName: "latestInspection"
                    Layout.fillWidth: true
                    visible: text !== ""
                    text: profile.latestLine
                    color: AppPalette.steelBlue
                    font.pixelSize: 14
                    font.weight: Font.Bold
                }
            }

            ProfileSection {
                objectName: "workOrdersSection"
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                title: AppText.workOrders
                icon: "build"
                accent: AppPalette.amber

                Text {
                    Layout.fillWidth: true
                    text: AppText.apartmentWorkOrdersText
                    color: AppPalette.slate
                    font.pixelSize: 14
                    wrapMode: Text.Wrap
                }
                AppButton {
                    dense: true
                    objectName: "openWorkOrdersButton"
                    text: AppText.apartmentOpenWorkOrders
                    iconName: "open_in_new"
                    brand: AppPalette.amber
                    onClicked: root.workOrdersOpened(root.apartmentNumber)
                }
            }

            ProfileSection {
                objectName: "photosSection"
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                title: AppText.apartmentPhotosSection
                icon: "photo_library"
                accent: AppPalette.violet

                ComingModuleNote { text: AppText.apartmentPhotosText }
            }

            ProfileSection {
                objectName: "reportsSection"
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                title: AppText.reports
                icon: "description"
                accent: AppPalette.rose

                ComingModuleNote { text: AppText.apartmentReportsText }
            }

            ProfileSection {
                objectName: "incidentsSection"
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                title: AppText.apartmentIncidentsSection
                icon: "warning"
                accent: AppPalette.rose

                Text {
                    Layout.fillWidth: true
                    text: AppText.apartmentIncidentsText
                    color: AppPalette.slate
                    font.pixelSize: 14
                    wrapMode: Text.Wrap
                }
                AppButton {
                    dense: true
                    objectName: "openIncidentsButton"
                    text: AppText.apartmentOpenIncidents
                    iconName: "open_in_new"
                    brand: AppPalette.rose
                    onClicked: root.incidentReportsOpened(root.apartmentNumber)
                }
            }

            Item { implicitHeight: 12 }
        }
    }
}
