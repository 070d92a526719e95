pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Parking

// The garage plan: the building's drawing with a label on every placed space, or, without a
// drawing or without spaces, every space as a status chip. Clicks and drags go to the page's
// state, which turns them into fractions of the drawing.
KitCard {
    id: root
    objectName: "garagePlanCard"

    property ParkingGarageManagerPageState pageState
    readonly property ParkingPlanPanelState plan: root.pageState ? root.pageState.plan : null

    readonly property bool wide: width >= 620

    implicitHeight: body.implicitHeight + 32

    component LegendEntry: RowLayout {
        id: entry
        property string text
        property color dot: "transparent"
        property string icon
        spacing: 6
        Rectangle {
            visible: entry.icon === ""
            implicitWidth: 10
            implicitHeight: 10
            radius: 5
            color: entry.dot
        }
        MaterialIcon {
            visible: entry.icon !== ""
            name: entry.icon
            size: 14
            color: AppPalette.slate
        }
        Text {
            textFormat: Text.PlainText
            text: entry.text
            color: AppPalette.slate
            font.pixelSize: 12
        }
    }

    ColumnLayout {
        id: body
        x: 16
        y: 16
        width: root.width - 32
        spacing: 12

        GridLayout {
            Layout.fillWidth: true
            columns: root.wide ? 2 : 1
            columnSpacing: 12
            rowSpacing: 10
            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                IconTile {
                    icon: "local_parking_rounded"
                    accent: AppPalette.brandBlue
                    tileSize: 40
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "planTitle"
                    Layout.fillWidth: true
                    text: AppText.parkPlanTitle.arg(root.pageState.availableCount)
                    color: AppPalette.ink
                    font.pixelSize: 16
                    font.weight: Font.Black
                    wrapMode: Text.Wrap
                }
            }
            AppButton {
                objectName: "planUploadButton"
                Layout.alignment: root.wide ? Qt.AlignRight | Qt.AlignVCenter : Qt.AlignLeft
                kind: "outlined"
                dense: true
                enabled: !root.pageState.busy
                iconName: "add_photo_alternate_rounded"
                text: root.plan.hasPlan ? AppText.parkPlanReplaceCaps : AppText.parkPlanAddCaps
                onClicked: root.plan.uploadPlan()
            }
        }

        Text {
            textFormat: Text.PlainText
            objectName: "planHint"
            Layout.fillWidth: true
            text: root.plan.planHint
            color: AppPalette.slate
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }

        ColumnLayout {
            objectName: "placementPanel"
            Layout.fillWidth: true
            visible: root.plan.showsCanvas
            spacing: 10
            AppDropdown {
                objectName: "placementChoice"
                Layout.fillWidth: true
                Layout.maximumWidth: 520
                label: AppText.parkPlacePrompt
                icon: "push_pin_rounded"
                items: root.plan.placementChoices
                value: root.plan.selectedSpaceId
                onChosen: (v) => root.plan.selectSpace(v)
            }
            Flow {
                objectName: "planLegend"
                Layout.fillWidth: true
                spacing: 16
                LegendEntry {
                    text: AppText.parkStatusAvailable
                    dot: AppPalette.teal
                }
                LegendEntry {
                    text: AppText.parkLegendAssigned
                    dot: AppPalette.brandBlue
                }
                LegendEntry {
                    text: AppText.parkLegendDue
                    dot: AppPalette.amber
                }
                LegendEntry {
                    text: AppText.parkLegendLocked
                    icon: "lock_rounded"
                }
            }
        }

        Item {
            Layout.fillWidth: true
            visible: root.plan.showsCanvas
            implicitHeight: canvas.height

            Rectangle {
                id: canvas
                objectName: "planCanvas"
                readonly property size size: root.plan.planCanvasSize(parent.width)
                x: (parent.width - width) / 2
                width: size.width
                height: size.height
                color: AppPalette.planFill

                Image {
                    objectName: "planImage"
                    anchors.fill: parent
                    source: root.plan.planSource
                    fillMode: Image.Stretch
                    asynchronous: true
                    cache: false
                }
                Rectangle {
                    anchors.fill: parent
                    color: "transparent"
                    border.color: AppPalette.line
                    border.width: 1
                }
                // Takes clicks on the bare drawing while a space waits to be placed; the labels
                // above it take their own.
                MouseArea {
                    objectName: "planClickLayer"
                    anchors.fill: parent
                    visible: root.plan.selectedSpaceId !== ""
                    enabled: !root.pageState.busy
                    cursorShape: Qt.PointingHandCursor
                    onClicked: (mouse) => root.plan.placeSelectedLabel(mouse.x, mouse.y, canvas.width,
                                                                            canvas.height)
                }

                Repeater {
                    model: root.plan.planLabels
                    Item {
                        id: label
                        // The label's roles, handed whole to its chip.
                        required property var row
                        required property int index
                        readonly property string spaceId: label.row.id
                        // labelPoints holds the labels' points row for row; its count is told
                        // with every reading, so a drag moves this point and rebuilds no label.
                        readonly property var pointRow: label.index < root.plan.labelPoints.count
                                                        ? root.plan.labelPoints.get(label.index) : ({})
                        readonly property point point: label.pointRow.spaceId === label.spaceId
                                                       ? label.pointRow.point : Qt.point(0, 0)
                        readonly property real boxWidth: Math.min(label.row.assigned ? 112 : 88, canvas.width)
                        readonly property real boxHeight: label.row.assigned ? 34 : 24
                        readonly property rect box: root.plan.planLabelBox(label.point.x, label.point.y,
                                                                              label.boxWidth, label.boxHeight,
                                                                              canvas.width, canvas.height)
                        objectName: "planLabel_" + label.row.label
                        x: label.box.x
                        y: label.box.y
                        width: label.box.width
                        height: label.box.height

                        MouseArea {
                            id: drag
                            objectName: "planLabelDrag"
                            property point last
                            anchors.fill: parent
                            preventStealing: true
                            cursorShape: label.row.locked ? Qt.ArrowCursor
                                                                : (drag.pressed ? Qt.ClosedHandCursor : Qt.OpenHandCursor)
                            onPressed: (mouse) => { drag.last = drag.mapToItem(canvas, mouse.x, mouse.y) }
                            onPositionChanged: (mouse) => {
                                if (label.row.locked)
                                    return
                                const p = drag.mapToItem(canvas, mouse.x, mouse.y)
                                root.plan.updateDraggedLabel(label.spaceId, p.x - drag.last.x, p.y - drag.last.y,
                                                                  canvas.width, canvas.height)
                                drag.last = p
                            }
                            onReleased: root.plan.saveDraggedLabel(label.spaceId)
                            onCanceled: root.plan.cancelDraggedLabel(label.spaceId)
                        }
                        ParkingVehicleMarker {
                            anchors.fill: parent
                            visible: label.row.assigned
                            chip: label.row
                            busy: root.pageState.busy
                            onLockToggled: root.plan.toggleLabelLock(label.spaceId)
                        }
                        ParkingPlanChip {
                            anchors.fill: parent
                            visible: !label.row.assigned
                            compact: true
                            chip: label.row
                            busy: root.pageState.busy
                            onLockToggled: root.plan.toggleLabelLock(label.spaceId)
                        }
                    }
                }
            }
        }

        Flow {
            objectName: "planChips"
            Layout.fillWidth: true
            visible: !root.plan.showsCanvas
            spacing: 10
            Repeater {
                model: root.plan.planChips
                ParkingPlanChip {
                    id: planChip
                    // The chip's roles, handed whole to it.
                    required property var row
                    objectName: "planChip_" + planChip.row.label
                    width: 176
                    chip: planChip.row
                    busy: root.pageState.busy
                    onLockToggled: root.plan.toggleLabelLock(planChip.row.id)
                }
            }
        }
    }
}
