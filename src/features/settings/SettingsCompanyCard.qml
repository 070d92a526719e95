import QtQuick
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Settings

// The company and property details the documents' letterheads, the shell and the dashboard show:
// the logo, five one-line fields and the web site with its OPEN WEBSITE, then SAVE SETTINGS.
KitCard {
    id: card
    objectName: "companyPropertyCard"

    required property SettingsPageState form

    implicitHeight: content.implicitHeight + 48

    ColumnLayout {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 24
        spacing: 18

        RowLayout {
            Layout.fillWidth: true
            spacing: 14
            IconTile {
                Layout.alignment: Qt.AlignTop
                icon: "business"
                radius: 14
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Text {
                    objectName: "companyPropertyTitle"
                    Layout.fillWidth: true
                    text: AppText.companyProperty
                    color: AppPalette.ink
                    font.pixelSize: 17
                    font.weight: Font.Black
                    wrapMode: Text.Wrap
                }
                Text {
                    Layout.fillWidth: true
                    text: AppText.companyPropertyDescription
                    color: AppPalette.slate
                    font.pixelSize: 13
                    wrapMode: Text.Wrap
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 20

            Rectangle {
                id: preview
                objectName: "logoPreview"
                readonly property string logoUrl: ImageData.dataUrlFromBase64(card.form.logoBase64)
                Layout.alignment: Qt.AlignTop
                Layout.preferredWidth: 130
                Layout.preferredHeight: 130
                radius: 16
                color: AppPalette.faint
                border.width: 1
                border.color: AppPalette.line
                clip: true

                Image {
                    id: logoImage
                    objectName: "logoImage"
                    anchors.fill: parent
                    anchors.margins: 10
                    visible: preview.logoUrl !== ""
                    source: preview.logoUrl
                    fillMode: Image.PreserveAspectFit
                    smooth: true
                    mipmap: true
                }
                MaterialIcon {
                    objectName: "logoFallback"
                    anchors.centerIn: parent
                    visible: preview.logoUrl === "" || logoImage.status === Image.Error
                    name: "apartment"
                    size: 56
                    color: AppPalette.slate
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                spacing: 6
                Text {
                    Layout.fillWidth: true
                    text: AppText.companyLogo
                    color: AppPalette.ink
                    font.pixelSize: 15
                    font.weight: Font.Bold
                    wrapMode: Text.Wrap
                }
                Text {
                    Layout.fillWidth: true
                    text: AppText.uploadLogoDescription
                    color: AppPalette.slate
                    font.pixelSize: 13
                    wrapMode: Text.Wrap
                }
                Flow {
                    Layout.fillWidth: true
                    Layout.topMargin: 6
                    spacing: 10
                    AppButton {
                        objectName: "uploadLogoButton"
                        kind: "outlined"
                        dense: true
                        iconName: "upload"
                        text: AppText.uploadLogo
                        onClicked: card.form.pickLogo()
                    }
                    AppButton {
                        objectName: "removeLogoButton"
                        kind: "text"
                        dense: true
                        visible: card.form.hasLogo
                        iconName: "delete"
                        brand: AppPalette.failureRed
                        text: AppText.removeLogo
                        onClicked: card.form.removeLogo()
                    }
                }
                Text {
                    Layout.fillWidth: true
                    text: AppText.logoFormats
                    color: AppPalette.slate
                    font.pixelSize: 12
                }
            }
        }

        AppTextField {
            id: companyField
            objectName: "companyNameField"
            Layout.fillWidth: true
            label: AppText.companyName
            iconName: "business"
            text: card.form.companyName
            onTextEdited: card.form.companyName = text
            nextField: buildingField
        }
        AppTextField {
            id: buildingField
            objectName: "buildingNameField"
            Layout.fillWidth: true
            label: AppText.buildingPropertyName
            iconName: "apartment"
            text: card.form.buildingName
            onTextEdited: card.form.buildingName = text
            nextField: addressField
        }
        AppTextField {
            id: addressField
            objectName: "addressField"
            Layout.fillWidth: true
            label: AppText.address
            iconName: "location_on"
            text: card.form.address
            onTextEdited: card.form.address = text
            nextField: phoneField
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 14
            AppTextField {
                id: phoneField
                objectName: "phoneField"
                Layout.fillWidth: true
                label: AppText.phone
                iconName: "phone"
                inputMethodHints: Qt.ImhDialableCharactersOnly
                text: card.form.phone
                onTextEdited: card.form.phone = text
                nextField: emailField
            }
            AppTextField {
                id: emailField
                objectName: "emailField"
                Layout.fillWidth: true
                label: AppText.email
                iconName: "email"
                inputMethodHints: Qt.ImhEmailCharactersOnly
                text: card.form.email
                onTextEdited: card.form.email = text
                nextField: websiteField
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 14
            AppTextField {
                id: websiteField
                objectName: "websiteField"
                Layout.fillWidth: true
                label: AppText.companyWebsite
                iconName: "public"
                hint: card.form.exampleWebsite
                inputMethodHints: Qt.ImhUrlCharactersOnly
                text: card.form.website
                onTextEdited: card.form.website = text
            }
            AppButton {
                objectName: "openWebsiteButton"
                kind: "outlined"
                iconName: "open_in_new"
                enabled: card.form.canOpenWebsite
                text: AppText.openWebsite
                onClicked: card.form.openWebsite()
            }
        }

        AppButton {
            objectName: "saveSettingsButton"
            Layout.alignment: Qt.AlignRight
            iconName: "save"
            text: AppText.saveSettings
            onClicked: card.form.save()
        }
    }
}
