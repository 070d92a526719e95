#!/usr/bin/env python3
"""Fails when a braced temporary sits inside a co_await expression, or a coroutine co_returns a member.

g++ 12 destroys a temporary made by aggregate initialization inside a co_await expression twice
(`co_await run(PageWork{.failure = text})` frees the text twice). Such a value is named in a
variable before the co_await. Braces are the sign a script can see: a lambda's body is no
temporary and is allowed; a constructor call in parentheses is allowed too, so an aggregate
built with parentheses, which g++ 12 mishandles the same way, is not caught here.

The expression checked runs from the co_await to the end of its statement or of the bracket it
stands in (`if (co_await ...)`).

QCoro's task takes a co_returned lvalue by forwarding reference and moves from it, so
`co_return m_cache;` empties the member. A member (or what it points to) is returned as a copy
made in the statement: `co_return QString(m_path);`.
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
FOLDERS = ("src", "tests", "bench", "fuzz", "tools")
CO_AWAIT = re.compile(r"\bco_await\b")
CLOSING = {")": "(", "]": "[", "}": "{"}
# A member named alone, through this, dereferenced, or a field of it: an lvalue QCoro moves from.
RETURNED_MEMBER = re.compile(r"\bco_return\s+\*?\s*(?:this\s*->\s*)?m_\w+(?:\s*(?:\.|->)\s*\w+)*\s*;")


def blank(text):
    """The text with comments and string and character literals blanked, lines kept."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
            out.append(" " * (end - i))
            i = end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append(re.sub(r"[^\n]", " ", text[i:end]))
            i = end
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            open_paren = text.find("(", i + 2)
            delimiter = text[i + 2 : open_paren]
            end = text.find(")" + delimiter + '"', open_paren)
            end = n if end < 0 else end + len(delimiter) + 2
            out.append('""' + re.sub(r"[^\n]", " ", text[i + 2 : end]))
            i = end
        elif c in "\"'":
            # A digit separator (1'000) is no character literal.
            if c == "'" and i > 0 and text[i - 1].isalnum() and i + 1 < n and text[i + 1].isalnum():
                out.append(c)
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + " " * (j - i - 1) + (c if j < n else ""))
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def matching(code, start):
    """The index just past the bracket that closes the one at start."""
    opening = code[start]
    depth = 0
    for i in range(start, len(code)):
        if code[i] in "([{":
            depth += 1
        elif code[i] in ")]}":
            depth -= 1
            if depth == 0:
                return i + 1
    return len(code)


def previous_token_end(code, i):
    j = i - 1
    while j >= 0 and code[j].isspace():
        j -= 1
    return j


def lambda_body(code, start):
    """When a lambda's introducer opens at start, the span of its body; otherwise None."""
    before = previous_token_end(code, start)
    # After a name, a closing bracket or a literal, the bracket is a subscript.
    if before >= 0 and (code[before].isalnum() or code[before] in "_)]\"'"):
        return None
    i = matching(code, start)
    while i < len(code) and code[i].isspace():
        i += 1
    if i < len(code) and code[i] == "(":
        i = matching(code, i)
    # Specifiers and a trailing return type run up to the body.
    while i < len(code) and code[i] not in "{;)":
        if code[i] in "([":
            i = matching(code, i)
        else:
            i += 1
    if i < len(code) and code[i] == "{":
        return i, matching(code, i)
    return None


def braced_temporaries(code, start):
    """The offsets of braces opening a braced temporary in the co_await expression at start."""
    found = []
    depth = 0
    i = start
    while i < len(code):
        c = code[i]
        if c == "[":
            body = lambda_body(code, i)
            if body:
                i = body[1]
                continue
            depth += 1
        elif c == "{":
            found.append(i)
            depth += 1
        elif c == "(":
            depth += 1
        elif c in CLOSING:
            depth -= 1
            if depth < 0:
                break
        elif c == ";" and depth == 0:
            break
        i += 1
    return found


def problems(root):
    found = []
    for folder in FOLDERS:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in (".cpp", ".h") or not path.is_file():
                continue
            text = path.read_text(encoding="utf-8")
            if "co_await" not in text and "co_return" not in text:
                continue
            code = blank(text)
            for match in CO_AWAIT.finditer(code):
                for brace in braced_temporaries(code, match.end()):
                    line = code.count("\n", 0, brace) + 1
                    found.append(f"{path.relative_to(root)}:{line}")
            for match in RETURNED_MEMBER.finditer(code):
                line = code.count("\n", 0, match.start()) + 1
                found.append(f"{path.relative_to(root)}:{line}")
    return sorted(set(found), key=lambda where: (where.rsplit(":", 1)[0], int(where.rsplit(":", 1)[1])))


def main():
    found = problems(ROOT)
    if found:
        print("A braced temporary inside a co_await expression is destroyed twice by g++ 12: name the")
        print("value in a variable before the co_await. A co_returned member is moved from by QCoro:")
        print("return a copy made in the statement (co_return QString(m_path);):")
        print("\n".join("  " + where for where in found))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
