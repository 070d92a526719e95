import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Auth

// The form half of the sign-in card, bound to the page's state.
Item {
    id: root

    required property SignInPageState signIn
    readonly property bool showsError: errorBox.visible

    signal registrationRequested()
    signal setupRequested()

    implicitHeight: content.implicitHeight + 2 * 36
    // The page opens ready for typing the e-mail, once it is in place.
    Timer {
        running: true
        interval: 0
        onTriggered: emailField.forceActiveFocus()
    }

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 36
        spacing: 14

        Text {
            Layout.fillWidth: true
            text: AppText.signInWelcome
            color: AppPalette.ink
            font.pixelSize: 24
            font.weight: Font.Black
        }
        Text {
            Layout.fillWidth: true
            Layout.bottomMargin: 8
            text: AppText.signInIntro
            color: AppPalette.slate
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }
        AppTextField {
            fontSize: 16
            id: emailField
            objectName: "emailField"
            Layout.fillWidth: true
            label: AppText.email
            iconName: "email"
            text: root.signIn.email
            inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
            onTextEdited: root.signIn.email = text
        }
        AppTextField {
            fontSize: 16
            objectName: "passwordField"
            Layout.fillWidth: true
            label: AppText.authPassword
            iconName: "lock"
            text: root.signIn.password
            echoMode: root.signIn.obscurePassword ? TextInput.Password : TextInput.Normal
            inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
            onTextEdited: root.signIn.password = text
            trailing: EyeButton {
                objectName: "passwordVisibilityButton"
                hidden: root.signIn.obscurePassword
                onClicked: root.signIn.obscurePassword = !root.signIn.obscurePassword
            }
        }
        Rectangle {
            id: errorBox
            objectName: "signInErrorBox"
            Layout.fillWidth: true
            visible: root.signIn.error !== ""
            implicitHeight: errorRow.implicitHeight + 24
            radius: 12
            color: AppPalette.dangerFill

            RowLayout {
                id: errorRow
                anchors.fill: parent
                anchors.margins: 12
                spacing: 10

                MaterialIcon {
                    Layout.alignment: Qt.AlignTop
                    name: "error_outline"
                    size: 20
                    color: AppPalette.danger
                }
                DataText {
                    objectName: "signInError"
                    Layout.fillWidth: true
                    text: root.signIn.error
                    color: AppPalette.danger
                    font.pixelSize: 13
                    font.weight: Font.Bold
                    wrapMode: Text.Wrap
                }
            }
        }
        AppButton {
            objectName: "signInButton"
            Layout.fillWidth: true
            Layout.preferredHeight: 50
            Layout.topMargin: 4
            kind: "filled"
            text: AppText.signInButton
            busy: root.signIn.busy
            ringOnly: true
            enabled: !root.signIn.busy
            onClicked: root.signIn.login()
        }
        AppButton {
            objectName: "createAccountButton"
            Layout.fillWidth: true
            kind: "outlined"
            text: AppText.signInCreateAccount
            onClicked: root.registrationRequested()
        }
        AppButton {
            objectName: "forgotPasswordButton"
            Layout.fillWidth: true
            kind: "text"
            text: AppText.signInForgotPassword
            font.weight: Font.Bold
            font.letterSpacing: 0
            onClicked: root.signIn.resetPassword()
        }
        AppButton {
            objectName: "cloudSetupButton"
            Layout.fillWidth: true
            kind: "text"
            iconName: "cloud"
            text: AppText.signInCloudSetup
            onClicked: root.setupRequested()
        }
    }
}
