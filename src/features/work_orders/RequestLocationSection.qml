import QtQuick
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.WorkOrders

// "Request Location": apartment or common area, the apartment and its resident, or the area;
// the chosen resident's phone and e-mail.
RequestSectionCard {
    id: root

    required property WorkOrderDialogState form
    // The chosen resident's phone and e-mail lines; empty when none is chosen.
    readonly property var contact: form.selectedResident
    readonly property bool atApartment: form.locationKind !== "Common Area"
    readonly property bool sideBySide: width - 40 >= 720

    objectName: "locationCard"
    icon: "place"
    title: AppText.srLocationCard
    subtitle: AppText.srLocationCardLine

    ColumnLayout {
        width: parent.width
        spacing: 16

        Flow {
            Layout.fillWidth: true
            spacing: 14
            readonly property real tileWidth: Math.max(Math.min(260, width), Math.min(480, (width - 14) / 2))
            LocationChoice {
                objectName: "locationApartment"
                width: parent.tileWidth
                icon: "apartment"
                title: AppText.apartmentLabel
                subtitle: AppText.srApartmentTileLine
                selected: root.atApartment
                onTapped: root.form.selectLocation("Apartment")
            }
            LocationChoice {
                objectName: "locationCommonArea"
                width: parent.tileWidth
                icon: "meeting_room"
                title: AppText.srCommonAreaLabel
                subtitle: AppText.srCommonTileLine
                selected: !root.atApartment
                accent: AppPalette.teal
                onTapped: root.form.selectLocation("Common Area")
            }
        }

        GridLayout {
            Layout.fillWidth: true
            columns: root.sideBySide ? 2 : 1
            columnSpacing: 14
            rowSpacing: 14
            AppDropdown {
                objectName: "apartmentField"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                label: AppText.srApartmentField
                required: true
                icon: "apartment"
                hint: AppText.srApartmentHint
                items: root.form.apartments
                itemLabel: (number) => AppText.apartmentNumbered.arg(number)
                value: root.form.apartment
                enabledField: root.atApartment
                onChosen: (value) => root.form.selectApartment(value)
            }
            AppDropdown {
                objectName: "residentField"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                label: AppText.srResidentField
                icon: "person"
                hint: root.form.residentOptions.length > 0 ? AppText.srResidentHint : AppText.srNoResident
                items: root.form.residentOptions
                value: root.form.selectedResidentId
                enabledField: root.atApartment && root.form.residentOptions.length > 0
                onChosen: (value) => root.form.selectResident(value)
            }
        }

        AppDropdown {
            objectName: "commonAreaField"
            Layout.fillWidth: true
            visible: !root.atApartment
            label: AppText.srCommonAreaLabel
            required: true
            icon: "meeting_room"
            hint: AppText.srCommonAreaHint
            items: root.form.commonAreaOptions
            value: root.form.commonArea
            onChosen: (value) => root.form.selectCommonArea(value)
        }

        Rectangle {
            objectName: "residentContact"
            Layout.fillWidth: true
            visible: root.contact.phone !== undefined
            implicitHeight: contact.implicitHeight + 24
            radius: 12
            color: AppPalette.faint
            border.width: 1
            border.color: AppPalette.line
            Flow {
                id: contact
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                anchors.margins: 14
                spacing: 20
                WorkOrderMetaText {
                    objectName: "residentPhone"
                    icon: "phone"
                    text: root.contact.phone || ""
                }
                WorkOrderMetaText {
                    objectName: "residentEmail"
                    icon: "mail"
                    text: root.contact.email || ""
                }
            }
        }
    }
}
