import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Auth

// The registration card's contents, bound to the page's state.
ColumnLayout {
    id: root

    required property RegistrationPageState registration

    signal backRequested()

    spacing: 14

    RowLayout {
        Layout.fillWidth: true
        Layout.bottomMargin: 14
        spacing: 14

        Rectangle {
            Layout.preferredWidth: 46
            Layout.preferredHeight: 46
            Layout.alignment: Qt.AlignTop
            radius: 14
            color: AppPalette.paleBlue

            MaterialIcon {
                anchors.centerIn: parent
                name: "business"
                color: AppPalette.brandBlue
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4

            Text {
                Layout.fillWidth: true
                text: AppText.regHeading
                color: AppPalette.ink
                font.pixelSize: 20
                font.weight: Font.Black
            }
            Text {
                Layout.fillWidth: true
                text: AppText.regIntro
                color: AppPalette.slate
                font.pixelSize: 14
                wrapMode: Text.Wrap
            }
        }
    }
    AppTextField {
        fontSize: 16
        objectName: "fullNameField"
        Layout.fillWidth: true
        label: AppText.regFullName
        iconName: "person"
        text: root.registration.fullName
        onTextEdited: root.registration.fullName = text
    }
    AppTextField {
        fontSize: 16
        objectName: "companyNameField"
        Layout.fillWidth: true
        label: AppText.regCompanyName
        iconName: "domain"
        text: root.registration.companyName
        onTextEdited: root.registration.companyName = text
    }
    AppTextField {
        fontSize: 16
        objectName: "workEmailField"
        Layout.fillWidth: true
        label: AppText.regWorkEmail
        iconName: "email"
        text: root.registration.email
        inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
        onTextEdited: root.registration.email = text
    }
    AppTextField {
        fontSize: 16
        objectName: "newPasswordField"
        Layout.fillWidth: true
        label: AppText.authPassword
        iconName: "lock"
        echoMode: TextInput.Password
        inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
        text: root.registration.password
        onTextEdited: root.registration.password = text
    }
    AppTextField {
        fontSize: 16
        objectName: "confirmPasswordField"
        Layout.fillWidth: true
        label: AppText.regConfirmPassword
        iconName: "lock_reset"
        echoMode: TextInput.Password
        inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
        text: root.registration.confirmPassword
        onTextEdited: root.registration.confirmPassword = text
    }
    DataText {
        objectName: "registrationError"
        Layout.fillWidth: true
        visible: root.registration.error !== ""
        text: root.registration.error
        color: AppPalette.danger
        font.pixelSize: 13
        font.weight: Font.Bold
        wrapMode: Text.Wrap
    }
    AppButton {
        objectName: "createAccountSubmit"
        Layout.fillWidth: true
        Layout.topMargin: 4
        kind: "filled"
        iconName: "arrow_forward"
        text: root.registration.busy ? AppText.regCreating : AppText.regCreateAccount
        enabled: !root.registration.busy
        onClicked: root.registration.registerCompany()
    }
    AppButton {
        objectName: "backToSignInButton"
        Layout.fillWidth: true
        kind: "text"
        text: AppText.authBackToSignIn
        onClicked: root.backRequested()
    }
}
