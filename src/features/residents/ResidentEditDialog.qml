import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Residents

// Edits one resident's details. "SAVE CHANGES" hands the edited record to `saved`; "CANCEL",
// the close button, Escape and a tap outside close it with nothing, asking first once a field
// was changed. Stores nothing itself.
Popup {
    id: dialog
    objectName: "residentEditDialog"

    readonly property alias form: form

    signal saved(var edited)

    function open(resident) {
        form.resident = resident
        // Typing ends a field's binding, so each opening fills the fields anew.
        nameField.text = form.name
        phoneField.text = form.phone
        emailField.text = form.email
        languageField.text = form.language
        keyTagField.text = form.keyTag
        adaField.text = form.ada
        notesField.text = form.notes
        scroller.contentY = 0
        visible = true
    }

    parent: Overlay.overlay
    modal: true
    dim: true
    focus: true
    closePolicy: form.unsavedInput ? Popup.NoAutoClose : Popup.CloseOnEscape | Popup.CloseOnPressOutside
    anchors.centerIn: parent
    width: parent ? Math.max(360, Math.min(780, parent.width - 48)) : 600
    height: parent ? Math.min(parent.height - 48, implicitHeight) : 600
    implicitHeight: header.implicitHeight + body.implicitHeight + footer.implicitHeight + 2
    padding: 0

    background: Rectangle {
        radius: 24
        color: "white"
        border.width: 1
        border.color: AppPalette.line
    }

    ResidentEditDialogState { id: form }

    // CANCEL, the close button and Escape.
    function leave() {
        LeaveGuard.leave(form, () => dialog.close())
    }
    // A press beside the popup asks too, once a field was changed.
    readonly property PressBeside pressBesideAsks: PressBeside {
        item: dialog.background ? dialog.background.parent : null
        enabled: form.unsavedInput && dialog.opened
        onPressed: dialog.leave()
    }


    // The ids inside make this assignment immediate; the style has no content item to defer to.
    contentItem: ColumnLayout { // qmllint disable deferred-property-id
        // Escape with unsaved input asks (the popup itself closes on it only without). A key
        // event, not a shortcut: a shortcut never sees the keys of a focused field.
        Keys.onEscapePressed: (event) => {
            event.accepted = form.unsavedInput
            if (form.unsavedInput && LeaveGuard.question === "")
                dialog.leave()
        }
        spacing: 0

        // Header: the resident as the dialog opened, and the close button.
        RowLayout {
            id: header
            Layout.fillWidth: true
            Layout.margins: 20
            Layout.bottomMargin: 14
            spacing: 14
            IconTile {
                icon: "person"
                accent: "white"
                color: AppPalette.brandBlue
                radius: 14
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    text: AppText.editResidentCaps
                    color: AppPalette.brandBlue
                    font.pixelSize: 11
                    font.weight: Font.Black
                    font.letterSpacing: 1.4
                }
                DataText {
                    objectName: "editHeaderName"
                    Layout.fillWidth: true
                    text: form.headerName !== "" ? form.headerName : AppText.residentProfile
                    color: AppPalette.ink
                    font.pixelSize: 20
                    font.weight: Font.Black
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                DataText {
                    text: AppText.apartmentPrefix + form.apartmentNumber
                    color: AppPalette.slate
                    font.pixelSize: 13
                }
            }
            ToolButton {
                objectName: "editCloseButton"
                Layout.alignment: Qt.AlignTop
                ToolTip.text: AppText.closeLabel
                ToolTip.visible: hovered
                contentItem: MaterialIcon { name: "close"; color: AppPalette.slate }
                onClicked: dialog.leave()
            }
        }

        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: AppPalette.line }

        Flickable {
            id: scroller
            objectName: "editScroller"
            Layout.fillWidth: true
            Layout.fillHeight: true
            implicitHeight: body.implicitHeight
            contentHeight: body.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

            ColumnLayout {
                id: body
                x: 20
                width: scroller.width - 40
                spacing: 14
                readonly property bool twoColumns: form.twoColumns(width)

                Item { implicitHeight: 6 }

                ResidentSectionTitle { icon: "person"; title: AppText.personalInformation; accent: AppPalette.brandBlue }
                GridLayout {
                    objectName: "personalFields"
                    Layout.fillWidth: true
                    columns: body.twoColumns ? 2 : 1
                    columnSpacing: 12
                    rowSpacing: 12
                    AppTextArea {
                        id: nameField
                        objectName: "nameField"
                        Layout.fillWidth: true
                        label: AppText.residentNameLabel + " *"
                        iconName: "person_outline"
                        onTextChanged: form.name = text
                        nextField: phoneField
                    }
                    AppTextArea {
                        id: phoneField
                        objectName: "phoneField"
                        Layout.fillWidth: true
                        label: AppText.phone
                        iconName: "phone"
                        inputMethodHints: Qt.ImhDialableCharactersOnly
                        onTextChanged: form.phone = text
                        nextField: emailField
                    }
                    AppTextArea {
                        id: emailField
                        objectName: "emailField"
                        Layout.fillWidth: true
                        label: AppText.emailAddress
                        iconName: "email"
                        inputMethodHints: Qt.ImhEmailCharactersOnly
                        onTextChanged: form.email = text
                        nextField: languageField
                    }
                    AppTextArea {
                        id: languageField
                        objectName: "languageField"
                        Layout.fillWidth: true
                        label: AppText.preferredLanguage
                        iconName: "translate"
                        onTextChanged: form.language = text
                        nextField: keyTagField
                    }
                }

                ResidentSectionTitle { icon: "apartment"; title: AppText.accessEmergencyInformation; accent: AppPalette.teal }
                GridLayout {
                    Layout.fillWidth: true
                    columns: body.twoColumns ? 2 : 1
                    columnSpacing: 12
                    rowSpacing: 12
                    AppTextArea {
                        id: keyTagField
                        objectName: "keyTagField"
                        Layout.fillWidth: true
                        label: AppText.keyTag
                        iconName: "vpn_key"
                        onTextChanged: form.keyTag = text
                        nextField: adaField
                    }
                    AppTextArea {
                        id: adaField
                        objectName: "adaField"
                        Layout.fillWidth: true
                        label: AppText.adaEmergency
                        iconName: "accessible"
                        onTextChanged: form.ada = text
                        nextField: notesField
                    }
                    AppDropdown {
                        objectName: "statusField"
                        Layout.fillWidth: true
                        labelAbove: false
                        label: AppText.occupancyStatus
                        icon: form.occupied ? "check_circle_outline" : "house"
                        iconColor: form.occupied ? AppPalette.statusTeal : AppPalette.statusGrey
                        items: form.statusOptions
                        value: form.status
                        // A stored status that is neither choice stays until one is picked.
                        hint: form.status
                        onChosen: (value) => form.chooseStatus(form.statusChoices.indexOf(value))
                    }
                }

                ResidentSectionTitle { icon: "event_note"; title: AppText.tenancyDetails; accent: AppPalette.violet }
                GridLayout {
                    Layout.fillWidth: true
                    columns: body.twoColumns ? 2 : 1
                    columnSpacing: 12
                    rowSpacing: 12
                    ResidentDateField {
                        objectName: "moveInField"
                        Layout.fillWidth: true
                        label: AppText.moveInDateLabel
                        form: form
                        text: form.moveIn
                        onPicked: (value) => form.moveIn = value
                    }
                    ResidentDateField {
                        objectName: "moveOutField"
                        Layout.fillWidth: true
                        label: AppText.moveOutDateLabel
                        form: form
                        text: form.moveOut
                        onPicked: (value) => form.moveOut = value
                    }
                }

                ResidentSectionTitle { icon: "notes"; title: AppText.notes; accent: AppPalette.amber }
                AppTextArea {
                    id: notesField
                    objectName: "notesField"
                    Layout.fillWidth: true
                    label: AppText.residentNotesHint
                    iconName: "notes"
                    lines: 4
                    onTextChanged: form.notes = text
                }

                Item { implicitHeight: 10 }
            }
        }

        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: AppPalette.line }

        RowLayout {
            id: footer
            Layout.fillWidth: true
            Layout.margins: 16
            spacing: 10
            Item { Layout.fillWidth: true }
            AppButton {
                objectName: "editCancelButton"
                kind: "text"
                text: AppText.cancelCaps
                onClicked: dialog.leave()
            }
            AppButton {
                objectName: "editSaveButton"
                text: AppText.saveChanges
                iconName: "check"
                onClicked: {
                    const edited = form.result()
                    form.markKept()
                    dialog.close()
                    dialog.saved(edited)
                }
            }
        }
    }
}
