import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Auth

// The form half of the cloud set-up panel, bound to the page's state.
Item {
    id: root

    required property CloudSetupPageState setup
    // Opened from the sign-in page: it can go back there without choosing a mode.
    property bool canGoBack: false
    signal backRequested()
    readonly property alias urlField: urlField
    readonly property alias keyField: keyField

    implicitHeight: content.implicitHeight + 2 * 32

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 32
        spacing: 12

        AppButton {
            objectName: "setupBackButton"
            Layout.alignment: Qt.AlignLeft
            Layout.leftMargin: -12
            visible: root.canGoBack
            dense: true
            kind: "text"
            iconName: "arrow_back"
            text: AppText.authBackToSignIn
            enabled: !root.setup.busy
            onClicked: root.backRequested()
        }
        Text {
            objectName: "setupFormTitle"
            Layout.fillWidth: true
            text: AppText.setupFormTitle
            color: AppPalette.ink
            font.pixelSize: 24
            font.weight: Font.Black
            wrapMode: Text.Wrap
        }
        Text {
            Layout.fillWidth: true
            Layout.bottomMargin: 10
            text: AppText.setupFormIntro
            color: AppPalette.slate
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }
        AppTextField {
            fontSize: 16
            id: urlField
            objectName: "urlField"
            Layout.fillWidth: true
            label: AppText.setupUrlLabel
            iconName: "link"
            hint: root.setup.urlHint
            text: root.setup.urlText
            inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
            EnterKey.type: Qt.EnterKeyNext
            onTextEdited: root.setup.urlText = text
            onAccepted: keyField.forceActiveFocus()
        }
        AppButton {
            objectName: "pasteUrlButton"
            Layout.alignment: Qt.AlignRight
            kind: "outlined"
            iconName: "content_paste"
            text: AppText.setupPasteUrl
            enabled: !root.setup.busy
            onClicked: root.setup.pasteInto(CloudSetupPageState.Url)
        }
        AppTextField {
            fontSize: 16
            id: keyField
            objectName: "keyField"
            Layout.fillWidth: true
            label: AppText.setupKeyLabel
            iconName: "key"
            hint: root.setup.keyHint
            text: root.setup.keyText
            echoMode: root.setup.keyHidden ? TextInput.Password : TextInput.Normal
            inputMethodHints: root.setup.keyHidden
                              ? Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                              : Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
            EnterKey.type: Qt.EnterKeyDone
            onTextEdited: root.setup.keyText = text
            onAccepted: {
                if (!root.setup.busy)
                    root.setup.testConnection()
            }
            trailing: EyeButton {
                objectName: "keyVisibilityButton"
                hidden: root.setup.keyHidden
                tip: root.setup.keyHidden ? AppText.setupShowKey : AppText.setupHideKey
                onClicked: root.setup.keyHidden = !root.setup.keyHidden
            }
        }
        AppButton {
            objectName: "pasteKeyButton"
            Layout.alignment: Qt.AlignRight
            kind: "outlined"
            iconName: "content_paste"
            text: AppText.setupPasteKey
            enabled: !root.setup.busy
            onClicked: root.setup.pasteInto(CloudSetupPageState.Key)
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.topMargin: 4
            implicitHeight: noticeRow.implicitHeight + 28
            radius: 12
            color: AppPalette.paleBlue
            border.width: 1
            border.color: AppPalette.line

            RowLayout {
                id: noticeRow
                anchors.fill: parent
                anchors.margins: 14
                spacing: 10

                MaterialIcon {
                    Layout.alignment: Qt.AlignTop
                    name: "shield"
                    size: 20
                    color: AppPalette.brandBlue
                }
                Text {
                    Layout.fillWidth: true
                    text: AppText.setupKeyWarning
                    color: AppPalette.ink
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                }
            }
        }
        StatusBanner {
            objectName: "successBanner"
            Layout.fillWidth: true
            visible: root.setup.testResult === CloudSetupPageState.Passed
            success: true
            text: AppText.setupTestPassed
        }
        StatusBanner {
            objectName: "errorBanner"
            Layout.fillWidth: true
            visible: root.setup.error !== ""
            success: false
            text: root.setup.error
        }
        AppButton {
            objectName: "testButton"
            Layout.fillWidth: true
            Layout.topMargin: 4
            kind: "outlined"
            iconName: "network_check"
            busy: root.setup.busy
            text: AppText.setupTestConnection
            enabled: !root.setup.busy
            onClicked: root.setup.testConnection()
        }
        AppButton {
            objectName: "connectButton"
            Layout.fillWidth: true
            kind: "filled"
            iconName: "cloud_upload"
            text: root.setup.busy ? AppText.setupConnecting : AppText.setupConnect
            enabled: !root.setup.busy
            onClicked: root.setup.connectCloud()
        }
        AppButton {
            objectName: "localModeButton"
            Layout.fillWidth: true
            kind: "text"
            text: AppText.setupLocalMode
            enabled: !root.setup.busy
            onClicked: root.setup.chooseLocalMode()
        }
        Text {
            Layout.fillWidth: true
            Layout.topMargin: 4
            horizontalAlignment: Text.AlignHCenter
            text: AppText.setupLaterNote
            color: AppPalette.slate
            font.pixelSize: 11
            font.weight: Font.Bold
            wrapMode: Text.Wrap
        }
    }
}
