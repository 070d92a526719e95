#!/usr/bin/env python3
"""The plain-text check, on small checkouts of its own."""
import pathlib
import runpy
import tempfile
import types
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check-plain-text.py"
check = types.SimpleNamespace(**runpy.run_path(str(SCRIPT), run_name="check_plain_text"))

KIT_BUTTON = """import QtQuick
import QtQuick.Controls
Button {
    id: control
    property int textFormat: Text.PlainText
    contentItem: Text {
        text: control.text
        textFormat: control.textFormat
    }
}
"""


def problems(page, kit=None):
    root = pathlib.Path(tempfile.mkdtemp())
    files = {"src/features/Page.qml": "import QtQuick\nimport QtQuick.Controls\n" + page}
    files.update(kit or {})
    for name, text in files.items():
        (root / name).parent.mkdir(parents=True, exist_ok=True)
        (root / name).write_text(text, encoding="utf-8")
    return check.problems(root)


class TextElements(unittest.TestCase):
    CASES = [
        # (what, the page, passes)
        ("a row of the text table", "Text { text: AppText.close }", True),
        ("a literal", 'Label { text: "Close" }', True),
        ("a choice between fixed texts", "Text {\n    text: busy ? AppText.saving\n               : AppText.save\n}", True),
        ("a join of fixed texts", 'Text { text: AppText.a + " · " + AppText.b }', True),
        ("a model's field", "Text { text: modelData.name }", False),
        ("a fixed text with a value in it", "Text { text: AppText.hello.arg(name) }", False),
        ("a choice with data on one side", "Text { text: busy ? AppText.saving : name }", False),
        ("no binding: set from script", "Text { id: shown }", False),
        ("data drawn as plain text", "Text {\n    text: modelData.name\n    textFormat: Text.PlainText\n}", True),
        ("data drawn as styled text", "Text {\n    text: modelData.name\n    textFormat: Text.StyledText\n}", False),
        ("data in a text edit, plain by default", "TextEdit { text: modelData.notes }", True),
        ("data in a rich text edit", "TextEdit {\n    text: notes\n    textFormat: TextEdit.RichText\n}", False),
        ("nested in a delegate", "ListView {\n    delegate: Rectangle {\n        Text { text: modelData }\n    }\n}", False),
        ("a Qt control given data", "Item {\n    MenuItem { text: row.label }\n}", False),
        ("a Qt control given a fixed text", "Item {\n    MenuItem { text: AppText.remove }\n}", True),
        ("the style's tooltip given data", "ToolButton {\n    ToolTip.text: row.name\n}", False),
        ("a tooltip given data", "Item {\n    ToolTip { text: row.name }\n}", False),
        ("an allowed exception", "Item {\n    MenuItem { // plain-text: one of two labels of ours\n        text: row.label\n    }\n}", True),
    ]

    def test_data_is_drawn_as_plain_text(self):
        for what, page, passes in self.CASES:
            with self.subTest(what):
                found = problems(page)
                self.assertEqual(found == [], passes, found)


class KitComponents(unittest.TestCase):
    KIT = {"src/core/ui/KitButton.qml": KIT_BUTTON}

    def test_the_kit_draws_plain_text_unless_asked_for_a_fixed_text(self):
        cases = [
            ("data, plain by default", "KitButton { text: row.name }", True),
            ("a fixed text as markup", "KitButton {\n    text: AppText.boldHint\n    textFormat: Text.StyledText\n}", True),
            ("data as markup", "KitButton {\n    text: row.name\n    textFormat: Text.StyledText\n}", False),
        ]
        for what, page, passes in cases:
            with self.subTest(what):
                found = problems(page, self.KIT)
                self.assertEqual(found == [], passes, found)

    def test_a_component_over_a_qt_control_inherits_its_text(self):
        dialog = {"src/core/ui/KitDialog.qml": "import QtQuick.Controls\nDialog {\n    property real edge: 2\n}\n"}
        self.assertNotEqual(problems("KitDialog { title: row.name }", dialog), [])
        drawn = {"src/core/ui/KitDialog.qml": "import QtQuick.Controls\nDialog {\n    id: d\n"
                 "    header: Label {\n        text: d.title\n        textFormat: Text.PlainText\n    }\n}\n"}
        self.assertEqual(problems("KitDialog { title: row.name }", drawn), [])

    def test_a_kit_text_bound_to_a_format_of_another_file_is_caught(self):
        kit = {"src/core/ui/KitButton.qml": KIT_BUTTON.replace("property int textFormat: Text.PlainText",
                                                               "property int textFormat: Text.AutoText")}
        self.assertNotEqual(problems("Item {}", kit), [])


class QtDialogs(unittest.TestCase):
    PICKER = 'const char* Qml = "import QtQuick.Dialogs\\nFileDialog {}";\n'

    def test_cpp_hands_a_qt_dialog_data_only_made_plain(self):
        cases = [
            ("a title in a property map", '{QStringLiteral("title"), request.title}', False),
            ("a title set on the dialog", 'dialog->setProperty("title", name);', False),
            ("a message inserted", 'properties.insert(QStringLiteral("text"), error);', False),
            ("a title made plain", '{QStringLiteral("title"), plainDialogText(request.title)}', True),
            ("a literal title", 'dialog->setProperty("title", QStringLiteral("Choose a file"));', True),
            ("another property", '{QStringLiteral("currentFolder"), folder}', True),
            # The file dialog's buttons draw their labels as Qt's buttons do, format guessed.
            ("a button label from a record", '{QStringLiteral("acceptLabel"), row.name}', False),
            ("a button label set on the dialog", 'dialog->setProperty("rejectLabel", answer);', False),
            ("a button label of the text table", 'const AppStrings texts = stringsOf();\n'
             '{QStringLiteral("acceptLabel"), texts.saveCaps()}', True),
            ("a text of the table read at once", '{QStringLiteral("rejectLabel"), stringsOf().cancelCaps()}', True),
            ("a table's text with a value in it", 'const AppStrings texts = stringsOf();\n'
             '{QStringLiteral("title"), texts.saveTitle().arg(name)}', False),
        ]
        for what, code, passes in cases:
            with self.subTest(what):
                found = problems("Item {}", {"src/app/picker.cpp": self.PICKER + code + "\n"})
                self.assertEqual(found == [], passes, found)

    def test_cpp_that_opens_no_qt_dialog_may_name_titles(self):
        self.assertEqual(problems("Item {}", {"src/core/cards.cpp": '{QStringLiteral("title"), row.name}\n'}), [])

    def test_a_qt_dialog_in_qml_is_given_fixed_texts(self):
        self.assertNotEqual(problems("Item {\n    FileDialog { title: porter.name }\n}"), [])
        self.assertNotEqual(problems("Item {\n    MessageDialog { informativeText: error }\n}"), [])
        self.assertEqual(problems("Item {\n    FileDialog { title: AppText.choosePhoto }\n}"), [])
        self.assertNotEqual(problems("Item {\n    FileDialog { acceptLabel: row.name }\n}"), [])

    def test_a_text_set_from_script_on_a_qt_dialog_or_control_is_checked(self):
        cases = [
            ("a file dialog's title", "FileDialog {\n    id: picker\n}\nfunction ask(name) {\n    picker.title = name\n}", False),
            ("a fixed title", "FileDialog {\n    id: picker\n}\nfunction ask() {\n    picker.title = AppText.choosePhoto\n}", True),
            ("a Qt button's text", "Button {\n    id: go\n}\nfunction name(row) {\n    go.text = row.name\n}", False),
            ("a text drawn plain", "Text {\n    id: shown\n    textFormat: Text.PlainText\n}\nfunction name(row) {\n    shown.text = row.name\n}", True),
            ("a dialog drawing its title itself", "Dialog {\n    id: ask\n    header: Label {\n        text: ask.title\n"
             "        textFormat: Text.PlainText\n    }\n}\nfunction name(row) {\n    ask.title = row.name\n}", True),
        ]
        for what, body, passes in cases:
            with self.subTest(what):
                found = problems("Item {\n" + body + "\n}")
                self.assertEqual(found == [], passes, found)


if __name__ == "__main__":
    unittest.main()
