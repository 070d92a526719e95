import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Korvalinde.Ui

// AppTextField's look for text of several lines: as tall as `lines` lines, the text wrapping. With
// one line it reads as a text field and Enter moves to `nextField`.
TextArea {
    id: field

    property string label
    property string iconName
    property string hint
    property bool labelAbove: false
    // The label above the frame: ink and bold, or quieter where the form's other labels are.
    property color labelColor: AppPalette.ink
    property int labelWeight: Font.Bold
    property int fontSize: labelAbove ? 14 : 15
    property int lines: 1
    property Item trailing: null
    property Item nextField: null
    // False for a search or a filter: what is typed there is no input a dialog would lose.
    property bool countsAsInput: true

    // Room above the frame for the label: above it, or the part of it on the border.
    readonly property real labelSpace: label === "" ? 0 : labelAbove ? decor.aboveHeight + 6 : decor.borderOverhang

    implicitHeight: labelSpace + (labelAbove ? (lines > 1 ? 28 + lines * 20 : 48)
                                             : (lines > 1 ? Math.max(56, 28 + lines * 22) : 56))
    topInset: labelSpace
    leftPadding: iconName !== "" ? 48 : (labelAbove ? 14 : 16)
    rightPadding: trailing ? 52 : (labelAbove ? 14 : 16)
    topPadding: labelSpace + (labelAbove ? (lines > 1 ? 12 : 14) : (lines > 1 ? 18 : 16))
    bottomPadding: labelAbove ? (lines > 1 ? 12 : 14) : (lines > 1 ? 14 : 16)
    verticalAlignment: lines > 1 ? TextEdit.AlignTop : TextEdit.AlignVCenter
    wrapMode: lines > 1 ? TextEdit.Wrap : TextEdit.NoWrap
    font.pixelSize: fontSize
    color: AppPalette.ink
    selectionColor: AppPalette.alpha(AppPalette.brandBlue, 0.3)
    selectedTextColor: AppPalette.ink
    placeholderText: ""
    Material.accent: AppPalette.brandBlue

    Keys.onReturnPressed: (event) => field.enterPressed(event)
    Keys.onEnterPressed: (event) => field.enterPressed(event)

    function enterPressed(event) {
        if (lines > 1) {
            event.accepted = false
            return
        }
        event.accepted = true
        if (nextField)
            nextField.forceActiveFocus()
    }

    background: FieldFrame {
        implicitHeight: field.implicitHeight - field.labelSpace
        focused: field.activeFocus
        above: field.labelAbove
        dimmed: field.readOnly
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
        multiLine: field.lines > 1
        focused: field.activeFocus
        empty: field.text.length === 0
        fontSize: field.fontSize
        frameTop: field.labelSpace
        textLeft: field.leftPadding
        textRight: field.rightPadding
        textTop: field.topPadding
        textBottom: field.bottomPadding
    }
}
