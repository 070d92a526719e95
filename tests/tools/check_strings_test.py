#!/usr/bin/env python3
"""The text table's check, on small checkouts of its own."""
import pathlib
import runpy
import types
import tempfile
import unittest
from unittest import mock

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check-strings.py"

# The script's names, as a module would hold them (its dictionaries are the ones its functions use).
check = types.SimpleNamespace(**runpy.run_path(str(SCRIPT), run_name="check_strings"))

TSV = "src/core/localization/app_strings.tsv"


def checkout(files):
    root = pathlib.Path(tempfile.mkdtemp())
    for name, text in files.items():
        (root / name).parent.mkdir(parents=True, exist_ok=True)
        (root / name).write_text(text, encoding="utf-8")
    return root


def table(*rows):
    return "# name\tEnglish\tSpanish\n" + "".join("\t".join(r) + "\n" for r in rows)


class UsedRows(unittest.TestCase):
    CASES = [
        # (what, the source that may use `close`, used)
        ("QML property", ("src/A.qml", "Text { text: AppText.close }"), True),
        ("QML property split over lines", ("src/A.qml", "text: AppText\n    .close"), True),
        ("C++ call", ("src/a.cpp", "auto s = stringsOf();\nreturn s.close();"), True),
        ("C++ call through a pointer", ("src/a.cpp", "return AppText::current()->close();"), True),
        ("C++ member pointer", ("src/a.h", "QString (AppStrings::*w)() const = &AppStrings::close;"), True),
        ("a like-named QML id", ("src/A.qml", "Item { id: close }"), False),
        ("a like-named call far from the texts", ("src/a.cpp", "window.close();"), False),
        ("a use in a test only", ("tests/a_test.cpp", "EXPECT_EQ(stringsOf().close(), x);"), False),
        ("a longer name", ("src/A.qml", "text: AppText.closeAll"), False),
    ]

    def test_a_row_is_used_only_by_a_source_of_the_application(self):
        for what, (path, text), used in self.CASES:
            with self.subTest(what):
                root = checkout({TSV: table(("close", "Close", "Cerrar")), path: text})
                with mock.patch.dict(check.ALLOWED, {}, clear=True):
                    found = check.problems(root)
                self.assertEqual(found == [], used, found)
                if not used:
                    self.assertIn("close is not used", found[0])


class FailureRows(unittest.TestCase):
    """A failure sentence's row is read where a source raises its English word for word."""

    CASES = [
        # (what, the row's name, the source, used)
        ("raised whole", "failClosed", 'throw AppError::state(QStringLiteral("The pad was closed."));', True),
        ("a constant over two lines", "failClosed",
         'static inline const QString Closed =\n    QStringLiteral("The pad was closed.");', True),
        ("reworded in the source", "failClosed", 'throw AppError::state(QStringLiteral("The pad closed."));', False),
        ("part of a longer sentence", "failClosed",
         'throw AppError::state(QStringLiteral("The pad was closed. Try again."));', False),
        ("a row not named fail…", "closed", 'throw AppError::state(QStringLiteral("The pad was closed."));', False),
        ("only in a test", "failClosed", None, False),
    ]

    def test_a_failure_row_is_used_by_the_sentence_a_source_raises(self):
        for what, name, source, used in self.CASES:
            with self.subTest(what):
                files = {TSV: table((name, "The pad was closed.", "El panel se cerró."))}
                if source is None:
                    files["tests/a_test.cpp"] = 'EXPECT_EQ(x, QStringLiteral("The pad was closed."));'
                else:
                    files["src/pad.cpp"] = source
                with mock.patch.dict(check.ALLOWED, {}, clear=True):
                    found = check.problems(checkout(files))
                self.assertEqual(found == [], used, found)


class ServerRefusalRows(unittest.TestCase):
    """The workspace server's own refusals are failure sentences too: its schema's strings and its sources."""

    SCHEMA = "tools/workspace-server/schema.sql"
    CASES = [
        # (what, the row's English, the server file, its text, used)
        ("raised by the schema", "The pad was closed.", SCHEMA,
         "BEGIN\n    RAISE EXCEPTION 'The pad was closed.' USING ERRCODE = '42501';\nEND", True),
        ("a value inside", 'Unknown pad "%1"', SCHEMA, "RAISE EXCEPTION 'Unknown pad \"%\"', requested;", True),
        ("a doubled quote", "The pad's owner left.", SCHEMA, "PERFORM internal.refuse('The pad''s owner left.');", True),
        ("after a comment with an apostrophe", "The pad was closed.", SCHEMA,
         "-- the caller's pad\nRAISE EXCEPTION 'The pad was closed.';", True),
        ("only in a comment", "The pad was closed.", SCHEMA, "-- The pad was closed.\nSELECT 1;", False),
        ("part of a longer string", "The pad was closed.", SCHEMA, "RAISE EXCEPTION 'The pad was closed. Retry.';",
         False),
        ("raised by the server's sources", "The pad was closed.", "tools/workspace-server/pad.cpp",
         'return refusal(QStringLiteral("The pad was closed."));', True),
    ]

    def test_a_failure_row_is_used_by_the_servers_own_refusal(self):
        for what, english, path, text, used in self.CASES:
            with self.subTest(what):
                files = {TSV: table(("failPad", english, "El panel.")), path: text}
                with mock.patch.dict(check.ALLOWED, {}, clear=True):
                    found = check.problems(checkout(files))
                self.assertEqual(found == [], used, found)


class RepeatedTexts(unittest.TestCase):
    def problems(self, rows, allowed):
        uses = "\n".join(f"AppText.{r[0]}" for r in rows)
        root = checkout({TSV: table(*rows), "src/A.qml": uses})
        with mock.patch.dict(check.ALLOWED, allowed, clear=True):
            return check.problems(root)

    def test_the_same_english_twice_fails_naming_both_rows(self):
        found = self.problems([("cancel", "CANCEL", "CANCELAR"), ("fdCancel", "CANCEL", "CANCELAR")], {})
        self.assertEqual(len(found), 1)
        self.assertIn('"CANCEL" is written 2 times: cancel (line 2), fdCancel (line 3)', found[0])

    def test_the_same_english_with_other_spanish_fails_unless_allowed(self):
        rows = [("allParcels", "All", "Todos"), ("allRequests", "All", "Todas")]
        self.assertEqual(len(self.problems(rows, {})), 1)
        self.assertEqual(self.problems(rows, {("allParcels", "allRequests"): "gender"}), [])

    def test_an_allowed_pair_with_the_same_spanish_fails(self):
        rows = [("a", "All", "Todos"), ("b", "All", "Todos")]
        found = self.problems(rows, {("a", "b"): "gender"})
        self.assertTrue(any("is written 2 times" in p for p in found), found)
        self.assertTrue(any("update the list" in p for p in found), found)

    def test_an_allowed_pair_that_no_longer_shares_its_english_or_is_gone_fails(self):
        rows = [("a", "All", "Todos"), ("b", "Every", "Todas")]
        self.assertEqual(len(self.problems(rows, {("a", "b"): "gender"})), 1)
        self.assertIn("is gone", self.problems(rows, {("a", "c"): "gender"})[0])

    def test_a_third_row_with_the_text_of_an_allowed_pair_fails(self):
        rows = [("a", "All", "Todos"), ("b", "All", "Todas"), ("c", "All", "Todo")]
        found = self.problems(rows, {("a", "b"): "gender"})
        self.assertTrue(any("is written 3 times" in p for p in found), found)


class TextsWrittenInPages(unittest.TestCase):
    """A text the user reads that a page writes itself stays English in Spanish."""

    CASES = [
        # (what, the page's line, found)
        ("a label", 'AppTextField { objectName: "nameField"\n    label: "Your full name" }', True),
        ("a button's text", '    text: "BACK TO SIGN IN"', True),
        ("both sides of a choice", '    text: busy ? "CREATING…" : AppText.close', True),
        ("inside an item on one line", '    Chip { label: "Photo evidence" }', True),
        ("a tooltip in single quotes", "    tip: hidden ? 'Show key' : AppText.close", True),
        ("a dialog's message", '    message: "Your account was created."', True),
        ("from the table", "    text: AppText.close", False),
        ("a value compared with", '    text: kind === "newInspection" ? AppText.close : ""', False),
        ("joined with signs only", '    text: count + " • " + total', False),
        ("the product's name", '    text: "Korvalinde"', False),
        ("another key of an object on the line", '    { description: AppText.close, icon: "handyman" }', False),
        ("a property nobody reads as text", '    objectName: "closeButton"', False),
        ("a comment", '    text: // "Not a text"\n        AppText.close', False),
    ]

    def test_a_page_takes_every_text_it_shows_from_the_table(self):
        for what, line, found in self.CASES:
            with self.subTest(what):
                root = checkout({TSV: table(("close", "Close", "Cerrar")), "src/Page.qml": line})
                with mock.patch.dict(check.ALLOWED, {}, clear=True):
                    problems = check.problems(root)
                self.assertEqual(any("is written in the page" in p for p in problems), found, problems)


if __name__ == "__main__":
    unittest.main()
