pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Korvalinde.Ui

// The application's one-line text field: white and rounded, a leading icon, a label that stays in
// view (on the border once focused or filled, or above the frame with `labelAbove`), a hint while
// empty, an optional unit at its end and a control at the right with `trailing`. Enter moves to
// `nextField` when one is named.
TextField {
    id: field

    property string label
    property string iconName
    property string hint
    property string suffix
    property bool labelAbove: false
    // The label above the frame: ink and bold, or quieter where the form's other labels are.
    property color labelColor: AppPalette.ink
    property int labelWeight: Font.Bold
    property int fontSize: 15
    property Item trailing: null
    property Item nextField: null
    // False for a search or a filter: what is typed there is no input a dialog would lose.
    property bool countsAsInput: true

    // Room above the frame for the label: above it, or the part of it on the border.
    readonly property real labelSpace: label === "" ? 0 : labelAbove ? decor.aboveHeight + 6 : decor.borderOverhang
    readonly property real frameHeight: labelAbove ? 48 : 56

    implicitHeight: labelSpace + frameHeight
    topInset: labelSpace
    leftPadding: iconName !== "" ? (labelAbove ? 44 : 48) : (labelAbove ? 14 : 16)
    rightPadding: trailing ? 52 : suffix !== "" ? suffixText.implicitWidth + 24 : (labelAbove ? 14 : 16)
    topPadding: labelSpace + (labelAbove ? 12 : 16)
    bottomPadding: labelAbove ? 12 : 16
    verticalAlignment: TextInput.AlignVCenter
    font.pixelSize: fontSize
    color: AppPalette.ink
    selectionColor: AppPalette.alpha(AppPalette.brandBlue, 0.3)
    selectedTextColor: AppPalette.ink
    passwordCharacter: "•"
    placeholderText: ""
    Material.accent: AppPalette.brandBlue

    onAccepted: {
        if (nextField)
            nextField.forceActiveFocus()
    }

    // The style's blinking cursor, kept on whole pixels and drawn antialiased: it looks the same
    // and shares the rounded frames' pipeline instead of needing one for opaque fills.
    cursorDelegate: Item {
        id: cursor
        objectName: "fieldCursor"
        width: 2
        visible: field.activeFocus && !field.readOnly && field.selectionStart === field.selectionEnd

        Rectangle {
            x: Math.round(cursor.x) - cursor.x
            width: 2
            height: parent.height
            antialiasing: true
            color: field.Material.accentColor
        }

        Connections {
            target: field
            function onCursorPositionChanged() {
                // A moving cursor stays in view.
                cursor.opacity = 1
                blink.restart()
            }
        }

        Timer {
            id: blink
            running: field.activeFocus && !field.readOnly && interval !== 0
            repeat: true
            // (This Qt's linter knows the style hints only as an object.)
            interval: Qt.styleHints.cursorFlashTime / 2 // qmllint disable type
            onTriggered: cursor.opacity = cursor.opacity === 0 ? 1 : 0
            // Shown at once when the field gains focus.
            onRunningChanged: cursor.opacity = 1
        }
    }

    background: FieldFrame {
        implicitHeight: field.frameHeight
        focused: field.activeFocus
        above: field.labelAbove
        dimmed: field.readOnly || !field.enabled
    }

    FieldDecoration {
        id: decor
        label: field.label
        iconName: field.iconName
        hint: field.hint
        trailing: field.trailing
        above: field.labelAbove
        aboveColor: field.labelColor
        aboveWeight: field.labelWeight
        focused: field.activeFocus
        empty: field.text.length === 0
        fontSize: field.fontSize
        frameTop: field.labelSpace
        textLeft: field.leftPadding
        textRight: field.rightPadding
        textTop: field.topPadding
        textBottom: field.bottomPadding
    }

    Text {
        textFormat: Text.PlainText
        id: suffixText
        visible: field.suffix !== ""
        text: field.suffix
        color: AppPalette.slate
        font.pixelSize: 14
        anchors.right: parent.right
        anchors.rightMargin: 14
        y: field.labelSpace + (field.height - field.labelSpace - height) / 2
    }
}
