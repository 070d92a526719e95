import QtQuick
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui

// The dark brand half of the sign-in card.
Item {
    id: root

    // Side by side, the half takes the card's left corners; stacked, its top corners.
    property bool sideBySide: true
    property real cornerRadius: 18

    implicitHeight: content.implicitHeight + 2 * 36

    GradientPanel {
        anchors.fill: parent
        startColor: AppPalette.ink
        hasMiddle: false
        endColor: AppPalette.deepBlue
        topLeftRadius: root.cornerRadius
        topRightRadius: root.sideBySide ? 0 : root.cornerRadius
        bottomLeftRadius: root.sideBySide ? root.cornerRadius : 0
    }

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 36
        spacing: 0

        Rectangle {
            Layout.preferredWidth: 76
            Layout.preferredHeight: 76
            radius: 22
            color: Qt.rgba(1, 1, 1, 0.12)
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.18)

            AppIconMark {
                anchors.centerIn: parent
                width: 58
                height: 58
            }
        }
        Text {
            Layout.topMargin: 22
            Layout.fillWidth: true
            text: "Korvalinde"
            color: "white"
            font.pixelSize: 30
            font.weight: Font.Black
        }
        Text {
            Layout.topMargin: 6
            Layout.fillWidth: true
            text: AppText.signInTagline
            color: "white"
            opacity: 0.85
            font.pixelSize: 12
            font.weight: Font.ExtraBold
            font.letterSpacing: 1.2
            wrapMode: Text.Wrap
        }
        Text {
            Layout.topMargin: 18
            Layout.fillWidth: true
            text: AppText.signInPitch
            color: "white"
            opacity: 0.9
            font.pixelSize: 15
            lineHeight: 1.25
            wrapMode: Text.Wrap
        }
        Flow {
            Layout.topMargin: 24
            Layout.fillWidth: true
            spacing: 8

            BenefitChip { label: AppText.signInOfflineReady }
            BenefitChip { label: AppText.signInPhotoEvidence }
            BenefitChip { label: AppText.signInProfessionalReports }
        }
        Item {
            Layout.fillHeight: true
        }
    }
}
