#!/usr/bin/env python3
"""Fails when a `catch (...)` in src/ swallows a failure without a word.

A catch-all must rethrow, log, or carry the failure on (its text or the exception itself); one
that does none of these hides faults that nobody can find later.
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
HANDLED = re.compile(
    r"\bthrow\b|\bq(C)?(Warning|Critical|Info|Debug)\b|\blogFailure\b|current_exception\b|currentErrorText\b"
)
CATCH_ALL = re.compile(r"catch\s*\(\s*\.\.\.\s*\)\s*\{")


def body_at(text, start):
    depth = 0
    for i in range(start, len(text)):
        if text[i] == "{":
            depth += 1
        elif text[i] == "}":
            depth -= 1
            if depth == 0:
                return text[start + 1 : i]
    return text[start + 1 :]


def main():
    silent = []
    for path in sorted((ROOT / "src").rglob("*")):
        # The function that turns the failure being handled into its text is the carrier itself.
        if path.suffix not in (".cpp", ".h") or path.name == "app_error.cpp":
            continue
        text = path.read_text(encoding="utf-8")
        for match in CATCH_ALL.finditer(text):
            body = body_at(text, match.end() - 1)
            code = re.sub(r"//[^\n]*", "", body)
            # A classifier rethrows a stored failure only to sort it by type.
            tried = text.rfind("try", 0, match.start())
            classifier = tried >= 0 and "rethrow_exception(" in text[tried : match.start()]
            if not HANDLED.search(code) and not classifier:
                line = text.count("\n", 0, match.start()) + 1
                silent.append(f"{path.relative_to(ROOT)}:{line}")
    if silent:
        print("A catch (...) must rethrow, log, or carry the failure on; these do none of it:")
        print("\n".join("  " + s for s in silent))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
