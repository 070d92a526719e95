import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Incidents

// A new incident report of one apartment. Saving checks the required fields and hands the
// report to whoever opened the form; the back control leaves without a report.
Page {
    id: root
    objectName: "incidentReportFormPage"

    property string apartmentNumber
    readonly property alias formState: form

    // The valid report, as its JSON map.
    signal saved(var report)
    signal cancelled()

    IncidentReportFormState {
        id: form
        apartmentNumber: root.apartmentNumber
        onNotice: (text, ms) => formNotice.show(text, ms)
    }

    function save() {
        const report = form.save()
        if (Object.keys(report).length > 0)
            root.saved(report)
    }

    background: Rectangle { color: AppPalette.canvas }

    header: AppBar {
        title: form.title
        backName: "incidentFormBack"
        titleName: "incidentFormBackTitle"
        onBack: LeaveGuard.leave(form, () => root.cancelled())
    }

    ScrollView {
        id: scroller
        objectName: "incidentFormScroller"
        anchors.fill: parent
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            width: Math.min(scroller.availableWidth, 760)
            x: (scroller.availableWidth - width) / 2
            spacing: 18

            Item { implicitHeight: 4 }

            ColumnLayout {
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                spacing: 4
                Text {
                    objectName: "incidentFormHeading"
                    text: AppText.incidentFormHeading
                    color: AppPalette.ink
                    font.pixelSize: 20
                    font.weight: Font.Black
                }
                Text {
                    Layout.fillWidth: true
                    text: AppText.incidentFormIntro
                    color: AppPalette.slate
                    font.pixelSize: 14
                    wrapMode: Text.Wrap
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                spacing: 16

                AppDropdown {
                    labelAbove: false
                    objectName: "incidentTypeField"
                    Layout.fillWidth: true
                    label: AppText.incidentTypeLabel
                    icon: "report_problem"
                    items: form.typeItems
                    value: form.incidentType
                    onChosen: (value) => form.incidentType = value
                }
                IncidentDateTimeField {
                    objectName: "incidentDateTimeField"
                    Layout.fillWidth: true
                    form: form
                }
                IncidentTextField {
                    objectName: "incidentLocation"
                    Layout.fillWidth: true
                    label: AppText.incidentLocationLabel
                    iconName: "place"
                    error: form.locationError
                    Component.onCompleted: text = form.location
                    onEdited: (text) => form.location = text
                }
                IncidentTextField {
                    objectName: "incidentPeople"
                    Layout.fillWidth: true
                    label: AppText.incidentPeopleLabel
                    iconName: "people"
                    error: form.peopleError
                    onEdited: (text) => form.peopleInvolved = text
                }
                IncidentTextField {
                    objectName: "incidentWitnesses"
                    Layout.fillWidth: true
                    label: AppText.incidentWitnessesLabel
                    iconName: "visibility"
                    onEdited: (text) => form.witnesses = text
                }
                IncidentTextField {
                    objectName: "incidentNumber"
                    Layout.fillWidth: true
                    label: AppText.incidentNumberLabel
                    iconName: "confirmation_number"
                    onEdited: (text) => form.incidentNumber = text
                }
                Switch {
                    objectName: "incidentSecuritySwitch"
                    text: AppText.incidentSecuritySwitch
                    checked: form.securityInvolved
                    onToggled: form.securityInvolved = checked
                }
                Switch {
                    objectName: "incidentPoliceSwitch"
                    text: AppText.incidentPoliceSwitch
                    checked: form.police911
                    onToggled: form.police911 = checked
                }
                IncidentTextField {
                    objectName: "incidentDescription"
                    Layout.fillWidth: true
                    label: AppText.incidentDescriptionLabel
                    iconName: "description"
                    minLines: 4
                    maxLines: 8
                    error: form.descriptionError
                    onEdited: (text) => form.description = text
                }
                IncidentTextField {
                    objectName: "incidentActions"
                    Layout.fillWidth: true
                    label: AppText.incidentActionsHeading
                    iconName: "build"
                    minLines: 3
                    maxLines: 6
                    error: form.actionsError
                    onEdited: (text) => form.actionsTaken = text
                }
                IncidentTextField {
                    objectName: "incidentFollowUp"
                    Layout.fillWidth: true
                    label: AppText.incidentFollowUpLabel
                    iconName: "assignment"
                    minLines: 2
                    maxLines: 5
                    onEdited: (text) => form.followUp = text
                }
                AppDropdown {
                    labelAbove: false
                    objectName: "incidentStatusField"
                    Layout.fillWidth: true
                    label: AppText.statusLabel
                    icon: "flag"
                    items: form.statusItems
                    value: form.status
                    onChosen: (value) => form.status = value
                }
                IncidentAttachmentList {
                    Layout.fillWidth: true
                    form: form
                }
                AppButton {
                    objectName: "incidentSaveButton"
                    Layout.fillWidth: true
                    Layout.topMargin: 4
                    iconName: "save"
                    text: AppText.incidentSaveButton
                    onClicked: root.save()
                }
            }

            Item { implicitHeight: 24 }
        }
    }

    AppNoticeBar {
        id: formNotice
        objectName: "incidentFormNotice"
    }
}
