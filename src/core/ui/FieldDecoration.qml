import QtQuick
import Korvalinde.Ui

// What AppTextField and AppTextArea draw over their input: the leading icon, the label, the hint
// and the slot of a control at the right end. Resting inside the empty field, the label moves onto
// its border once the field is focused or holds text, so it stays in view; `above` puts it over
// the frame instead. The hint shows while the field is empty and focused, or has no label.
Item {
    id: decor

    property string label
    property string iconName
    property string hint
    property Item trailing: null
    property bool above: false
    property bool multiLine: false
    property bool focused: false
    property bool empty: true
    property int fontSize: 15
    // The label's colour and weight when it stands above the frame.
    property color aboveColor: AppPalette.ink
    property int aboveWeight: Font.Bold
    // Where the frame starts and the text's box inside it.
    property real frameTop: 0
    property real textLeft: 16
    property real textRight: 16
    property real textTop: 16
    property real textBottom: 16
    // The height of the label when it stands above the frame.
    readonly property real aboveHeight: aboveText.implicitHeight
    // How far the label on the border stands above the frame: the field keeps it inside its own
    // box, so that a clipping list or dialog body cuts nothing of a field in its first row.
    readonly property real borderOverhang: Math.ceil(raisedMetrics.height / 2)
    readonly property bool raised: focused || !empty

    anchors.fill: parent

    Text {
        textFormat: Text.PlainText
        id: aboveText
        visible: decor.above && decor.label !== ""
        width: decor.width
        text: decor.label
        color: decor.aboveColor
        font.pixelSize: 13
        font.weight: decor.aboveWeight
        elide: Text.ElideRight
    }

    MaterialIcon {
        visible: decor.iconName !== ""
        name: decor.iconName
        size: decor.above ? 20 : 22
        color: decor.focused ? AppPalette.brandBlue : AppPalette.slate
        x: decor.above ? 13 : 14
        y: decor.multiLine ? decor.frameTop + 16 : decor.frameTop + (decor.height - decor.frameTop - height) / 2
    }

    Rectangle {
        x: decor.raised ? 12 : decor.textLeft - 4
        y: decor.raised ? decor.frameTop - height / 2
                        : decor.frameTop + (decor.multiLine ? 17 : (decor.height - decor.frameTop - height) / 2)
        // Whole pixels, drawn antialiased: it looks as a plain rectangle would and shares the
        // rounded frames' pipeline instead of needing one for opaque fills.
        width: Math.ceil(borderText.implicitWidth) + 8
        height: borderText.implicitHeight
        antialiasing: true
        color: decor.raised ? "white" : "transparent"
        visible: !decor.above && decor.label !== ""
        Behavior on y { NumberAnimation { duration: 120 } }
        Behavior on x { NumberAnimation { duration: 120 } }

        Text {
            textFormat: Text.PlainText
            id: borderText
            x: 4
            text: decor.label
            color: decor.focused ? AppPalette.brandBlue : AppPalette.slate
            font.pixelSize: decor.raised ? 12 : decor.fontSize
            font.weight: Font.DemiBold
        }
    }
    FontMetrics {
        id: raisedMetrics
        font.pixelSize: 12
        font.weight: Font.DemiBold
    }

    Text {
        textFormat: Text.PlainText
        visible: decor.empty && decor.hint !== "" && (decor.focused || decor.label === "" || decor.above)
        x: decor.textLeft
        y: decor.textTop
        height: decor.multiLine ? implicitHeight : decor.height - decor.textTop - decor.textBottom
        verticalAlignment: Text.AlignVCenter
        width: decor.width - decor.textLeft - decor.textRight
        elide: Text.ElideRight
        text: decor.hint
        color: AppPalette.hint
        font.pixelSize: decor.fontSize
    }

    Binding { target: decor.trailing; property: "parent"; value: trailingSlot; when: decor.trailing !== null }
    Item {
        id: trailingSlot
        z: 2
        visible: decor.trailing !== null
        width: decor.trailing ? decor.trailing.implicitWidth : 0
        height: decor.trailing ? decor.trailing.implicitHeight : 0
        anchors.right: parent.right
        anchors.rightMargin: 6
        y: decor.frameTop + (decor.height - decor.frameTop - height) / 2
    }
}
