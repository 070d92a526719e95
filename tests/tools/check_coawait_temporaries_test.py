#!/usr/bin/env python3
"""The check for braced temporaries inside co_await expressions, on small sources of its own."""
import pathlib
import runpy
import tempfile
import types
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check-coawait-temporaries.py"
check = types.SimpleNamespace(**runpy.run_path(str(SCRIPT), run_name="check_coawait_temporaries"))


def problems(body):
    root = pathlib.Path(tempfile.mkdtemp())
    source = root / "src" / "page.cpp"
    source.parent.mkdir(parents=True)
    source.write_text("QCoro::Task<void> Page::load()\n{\n" + body + "\n}\n", encoding="utf-8")
    return check.problems(root)


class BracedTemporaries(unittest.TestCase):
    CASES = [
        # (what, the function's body, passes)
        ("a named value", "const PageWork how{.busy = false};\nco_await work(load, how);", True),
        ("a braced value in the call", "co_await work(load, PageWork{.busy = false});", False),
        ("a bare braced list in the call", "co_await savePdf({.title = title}, build);", False),
        ("a braced value awaited itself", "co_await NextTurn{};", False),
        ("a braced value on a later line",
         "if (!co_await work(\n        load,\n        PageWork{.keepBusy = true}))\n    co_return;", False),
        ("a braced value after the lambda",
         "co_await work([&]() -> QCoro::Task<void> { co_await save(); }, PageWork{.asNotice = true});", False),
        ("a lambda's body", "co_await work([&]() -> QCoro::Task<void> { co_await save(); }, how);", True),
        ("a lambda with captures and no parameters", "co_await runOnWorker<bool>([x] { return x > 0; });", True),
        ("a mutable lambda", "co_await run([x]() mutable { ++x; });", True),
        ("a braced value inside the lambda's own co_await",
         "co_await work([&]() -> QCoro::Task<void> { co_await run(Step{1}); }, how);", False),
        ("a braced value in a lambda's statement without co_await",
         "co_await work([&]() -> QCoro::Task<void> { const Step step{1}; co_await run(step); }, how);", True),
        ("a subscript is no lambda", "co_await save(rows[index], how);", True),
        ("a block after the awaiting condition", "if (co_await ready()) {\n    use(Step{1});\n}", True),
        ("a later statement", "co_await ready();\nuse(Step{1});", True),
        ("braces in a comment", "co_await ready(); // Step{1}\n/* co_await x{} */", True),
        ("braces in a string", 'co_await say(QStringLiteral("{ }"));', True),
        ("braces in a raw string", 'co_await say(R"({"a": 1})");', True),
        ("a character literal", "co_await say(QLatin1Char('{'));", True),
        ("a braced value before the co_await", "const auto list = QStringList{a, b};\nco_await save(list);", True),
        ("a returned awaited value", "co_return co_await readOr(Listing{}, read);", False),
    ]

    def test_a_braced_temporary_inside_a_co_await_expression_is_refused(self):
        for what, body, passes in self.CASES:
            with self.subTest(what):
                found = problems(body)
                self.assertEqual(found == [], passes, found)

    def test_the_place_is_named_by_file_and_line(self):
        self.assertEqual(problems("co_await ready();\n\nco_await work(load,\n    PageWork{});"), ["src/page.cpp:6"])


class ReturnedMembers(unittest.TestCase):
    CASES = [
        # (what, the function's body, passes)
        ("a member", "co_return m_answer;", False),
        ("a member through this", "co_return this->m_answer;", False),
        ("a dereferenced member", "co_return *m_address;", False),
        ("a member's field", "co_return m_session->accessToken;", False),
        ("a copy of a member", "co_return QString(m_path);", True),
        ("a member's value by call", "co_return m_memory.value(key);", True),
        ("a choice between a member and a value", "co_return m_session ? m_session->token : QString();", True),
        ("a local", "co_return answer;", True),
        ("a local's field", "co_return listed.records;", True),
        ("a member in a comment", "co_return answer; // not co_return m_answer;", True),
    ]

    def test_a_coroutine_returning_a_member_is_refused(self):
        for what, body, passes in self.CASES:
            with self.subTest(what):
                found = problems(body)
                self.assertEqual(found == [], passes, found)

    def test_a_file_without_co_await_is_read_too(self):
        self.assertEqual(problems("co_return m_answer;"), ["src/page.cpp:3"])


if __name__ == "__main__":
    unittest.main()
