import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Residents

// One resident: contact and access details, occupancy with its dates, notes and photo; the
// photo and the details change from here.
Rectangle {
    id: page
    objectName: "residentProfilePage"

    // The resident to show, as the directory's record.
    property var resident: ({})
    readonly property alias profileState: profile
    readonly property var shown: profile.resident

    signal closeRequested()

    color: AppPalette.canvas

    ResidentProfilePageState {
        id: profile
        onNotice: (text, ms) => notice.show(text, ms)
    }

    Component.onCompleted: {
        profile.resident = page.resident
        profile.start()
    }

    function openEditor() {
        if (profile.busy)
            return
        editorSlot.dialog().open(profile.resident)
    }

    DialogSlot {
        id: editorSlot
        sourceComponent: Component {
            ResidentEditDialog {
                onSaved: (edited) => profile.saveEdit(edited)
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        AppBar {
            Layout.fillWidth: true
            implicitHeight: 60
            backName: "profileBackButton"
            titleName: "profileTitle"
            title: page.shown.name
            titleSize: 19
            titleWeight: Font.Black
            leadingMargin: 8
            trailingMargin: 8
            spacing: 8
            onBack: page.closeRequested()
            ToolButton {
                objectName: "profileEditIconButton"
                enabled: !profile.busy
                ToolTip.text: AppText.editResidentTip
                ToolTip.visible: hovered
                contentItem: MaterialIcon {
                    name: "edit"
                    color: profile.busy ? AppPalette.hint : AppPalette.brandBlue
                }
                onClicked: page.openEditor()
            }
        }

        Flickable {
            id: scroller
            objectName: "profileScroller"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentHeight: body.implicitHeight + 48
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

            ColumnLayout {
                id: body
                x: Math.max(20, (scroller.width - width) / 2)
                y: 24
                width: Math.min(scroller.width - 40, 920)
                spacing: 16

                // Banner: avatar, name, apartment.
                Rectangle {
                    objectName: "profileBanner"
                    Layout.fillWidth: true
                    implicitHeight: bannerRow.implicitHeight + 48
                    radius: 22
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: AppPalette.brandBlue }
                        GradientStop { position: 1; color: AppPalette.violet }
                    }
                    RowLayout {
                        id: bannerRow
                        anchors.fill: parent
                        anchors.margins: 24
                        spacing: 20
                        ResidentAvatar {
                            photo: page.shown.photoBase64
                            busy: profile.busy
                            onTapped: profile.changePhoto()
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 4
                            Text {
                                text: AppText.residentProfileCaps
                                color: AppPalette.frostText
                                font.pixelSize: 12
                                font.weight: Font.Bold
                                font.letterSpacing: 1.6
                            }
                            DataText {
                                objectName: "profileName"
                                Layout.fillWidth: true
                                text: page.shown.name
                                color: "white"
                                font.pixelSize: 26
                                font.weight: Font.Black
                                wrapMode: Text.Wrap
                            }
                            DataText {
                                objectName: "profileApartment"
                                text: AppText.apartmentPrefix + page.shown.apartmentNumber
                                color: AppPalette.frostText
                                font.pixelSize: 15
                                font.weight: Font.DemiBold
                            }
                        }
                    }
                }

                ResidentInfoCard {
                    objectName: "residentInformationCard"
                    Layout.fillWidth: true
                    title: AppText.residentInformation
                    accent: AppPalette.brandBlue
                    ResidentInfoRow { objectName: "phoneRow"; icon: "phone"; label: AppText.phone; value: page.shown.phone }
                    ResidentInfoRow { objectName: "emailRow"; icon: "email"; label: AppText.email; value: page.shown.email }
                    ResidentInfoRow { objectName: "languageRow"; icon: "translate"; label: AppText.language; value: page.shown.language }
                    ResidentInfoRow { objectName: "keyTagRow"; icon: "vpn_key"; label: AppText.keyTag; value: page.shown.keyTag }
                    ResidentInfoRow { objectName: "adaRow"; icon: "accessible"; label: AppText.adaEmergency; value: page.shown.adaEmergency }
                }

                ResidentInfoCard {
                    objectName: "occupancyCard"
                    Layout.fillWidth: true
                    title: AppText.occupancyStatus
                    accent: profile.occupied ? AppPalette.occupiedGreen : AppPalette.rose
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 10
                        MaterialIcon {
                            objectName: "occupancyIcon"
                            name: profile.occupied ? "check_circle" : "house"
                            color: profile.occupied ? AppPalette.occupiedGreen : AppPalette.rose
                        }
                        DataText {
                            objectName: "occupancyStatus"
                            Layout.fillWidth: true
                            text: profile.statusText
                            color: AppPalette.ink
                            font.pixelSize: 15
                            font.weight: Font.Bold
                            wrapMode: Text.Wrap
                        }
                    }
                    ResidentInfoRow {
                        objectName: "moveInRow"
                        visible: page.shown.moveInDate !== ""
                        icon: "event"
                        label: AppText.moveInDate
                        value: page.shown.moveInDate
                    }
                    ResidentInfoRow {
                        objectName: "moveOutRow"
                        visible: page.shown.moveOutDate !== ""
                        icon: "event_busy"
                        label: AppText.moveOutDate
                        value: page.shown.moveOutDate
                    }
                }

                ResidentInfoCard {
                    objectName: "notesCard"
                    Layout.fillWidth: true
                    title: AppText.notes
                    accent: AppPalette.violet
                    DataText {
                        objectName: "notesText"
                        Layout.fillWidth: true
                        text: page.shown.notes !== "" ? page.shown.notes : AppText.noNotesAdded
                        color: page.shown.notes !== "" ? AppPalette.ink : AppPalette.slate
                        font.pixelSize: 14
                        wrapMode: Text.Wrap
                    }
                }

                ResidentInfoCard {
                    objectName: "photoCard"
                    Layout.fillWidth: true
                    title: AppText.residentPhoto
                    accent: AppPalette.teal
                    Rectangle {
                        Layout.fillWidth: true
                        visible: profile.hasPhoto
                        implicitHeight: 260
                        radius: 14
                        clip: true
                        color: AppPalette.faint
                        Image {
                            objectName: "residentPhotoImage"
                            anchors.fill: parent
                            fillMode: Image.PreserveAspectCrop
                            asynchronous: true
                            source: ImageData.dataUrlFromBase64(page.shown.photoBase64)
                        }
                    }
                    Text {
                        objectName: "noPhotoText"
                        Layout.fillWidth: true
                        visible: !profile.hasPhoto
                        text: AppText.noResidentPhoto
                        color: AppPalette.slate
                        font.pixelSize: 14
                        wrapMode: Text.Wrap
                    }
                    AppButton {
                        objectName: "photoButton"
                        kind: "outlined"
                        text: profile.hasPhoto ? AppText.changePhoto : AppText.addPhoto
                        iconName: "photo_camera"
                        enabled: !profile.busy
                        onClicked: profile.changePhoto()
                    }
                }

                AppButton {
                    objectName: "editResidentButton"
                    Layout.fillWidth: true
                    text: AppText.editResidentInformation
                    iconName: "edit"
                    enabled: !profile.busy
                    onClicked: page.openEditor()
                }
            }
        }
    }

    AppNoticeBar {
        id: notice
        objectName: "residentNotice"
        defaultDurationMs: 5000
    }
}
