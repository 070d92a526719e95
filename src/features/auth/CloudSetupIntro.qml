import QtQuick
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui

// The dark introduction half of the cloud set-up panel: what connecting does and the three steps.
Item {
    id: root

    // Side by side, the half takes the panel's left corners; stacked, its top corners.
    property bool sideBySide: true
    property real cornerRadius: 22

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
            Layout.preferredWidth: 66
            Layout.preferredHeight: 66
            radius: 20
            color: Qt.rgba(1, 1, 1, 0.14)
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.2)

            MaterialIcon {
                anchors.centerIn: parent
                name: "cloud"
                size: 34
                color: "white"
            }
        }
        Text {
            Layout.topMargin: 24
            Layout.fillWidth: true
            text: AppText.setupIntroTitle
            color: "white"
            font.pixelSize: 28
            font.weight: Font.Black
            wrapMode: Text.Wrap
        }
        Text {
            Layout.topMargin: 8
            Layout.fillWidth: true
            text: AppText.setupIntroKicker
            color: AppPalette.skyText
            font.pixelSize: 14
            font.weight: Font.ExtraBold
        }
        Text {
            Layout.topMargin: 16
            Layout.fillWidth: true
            text: AppText.setupIntroText
            color: AppPalette.frostText
            font.pixelSize: 14
            lineHeight: 1.25
            wrapMode: Text.Wrap
        }
        SetupStep {
            Layout.topMargin: 28
            Layout.fillWidth: true
            number: 1
            text: AppText.setupStepProject
        }
        SetupStep {
            Layout.topMargin: 12
            Layout.fillWidth: true
            number: 2
            text: AppText.setupStepCopy
        }
        SetupStep {
            Layout.topMargin: 12
            Layout.fillWidth: true
            number: 3
            text: AppText.setupStepConnect
        }
        Item {
            Layout.fillHeight: true
        }
    }
}
