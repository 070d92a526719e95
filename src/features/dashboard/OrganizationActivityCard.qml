pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Dashboard

// The organization's recent audit events, one sentence each with who acted and when; shown only
// to owners, administrators and managers, and taking no room otherwise.
KitCard {
    id: root
    objectName: "organizationActivityCard"

    readonly property alias cardState: activity

    visible: activity.shown
    implicitHeight: activity.shown ? body.implicitHeight + 40 : 0

    OrganizationActivityCardState { id: activity }

    Component.onCompleted: activity.start()

    // Made only when shown: most users never see it, a local start among them.
    ComponentSlot {
        id: body
        active: activity.shown
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 20
        height: implicitHeight

        sourceComponent: Component {
            ColumnLayout {
                spacing: 12

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 14
                    IconTile {
                        icon: "history"
                        radius: 14
                        accent: AppPalette.violet
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 4
                        Text {
                            Layout.fillWidth: true
                            text: AppText.oaTitle
                            color: AppPalette.ink
                            font.pixelSize: 16
                            font.weight: Font.Black
                            wrapMode: Text.Wrap
                        }
                        Text {
                            Layout.fillWidth: true
                            text: AppText.oaSubtitle
                            color: AppPalette.slate
                            font.pixelSize: 12
                            wrapMode: Text.Wrap
                        }
                    }
                    AppIconButton {
                        objectName: "refreshActivityButton"
                        size: 36
                        iconName: "refresh"
                        iconColor: AppPalette.slate
                        tip: AppText.oaRefreshTip
                        onClicked: activity.refresh()
                    }
                }

                Text {
                    objectName: "organizationActivityMessage"
                    Layout.fillWidth: true
                    visible: activity.error !== ""
                    text: activity.error
                    color: AppPalette.failureRed
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                }

                BusyIndicator {
                    objectName: "organizationActivityLoading"
                    Layout.alignment: Qt.AlignHCenter
                    visible: activity.loading
                    running: visible
                }

                Text {
                    objectName: "organizationActivityEmpty"
                    Layout.fillWidth: true
                    visible: !activity.loading && !activity.hasRows
                    text: AppText.oaEmpty
                    color: AppPalette.slate
                    font.pixelSize: 13
                    wrapMode: Text.Wrap
                }

                Repeater {
                    model: activity.loading ? [] : activity.rows
                    delegate: RowLayout {
                        id: line
                        objectName: "organizationActivityRow"
                        required property string sentence
                        required property string actorLine
                        Layout.fillWidth: true
                        spacing: 12
                        Rectangle {
                            Layout.alignment: Qt.AlignTop
                            implicitWidth: 32
                            implicitHeight: 32
                            radius: 16
                            color: AppPalette.tint(AppPalette.violet)
                            MaterialIcon {
                                anchors.centerIn: parent
                                name: "history"
                                size: 18
                                color: AppPalette.violet
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Text {
                                objectName: "organizationActivitySentence"
                                Layout.fillWidth: true
                                text: line.sentence
                                color: AppPalette.ink
                                font.pixelSize: 13
                                font.weight: Font.Bold
                                wrapMode: Text.Wrap
                                textFormat: Text.PlainText
                            }
                            Text {
                                objectName: "organizationActivityActor"
                                Layout.fillWidth: true
                                text: line.actorLine
                                color: AppPalette.slate
                                font.pixelSize: 12
                                wrapMode: Text.Wrap
                                textFormat: Text.PlainText
                            }
                        }
                    }
                }
            }
        }
    }
}
