#!/usr/bin/env python3
"""Fails when a QML text element in src/ can draw data as markup.

Qt guesses a text's format (Text.AutoText) and draws anything that looks like markup as rich text:
a name typed as `<img src="http://…">` makes every screen that shows it fetch that address. So a
text element draws plain text unless its text is a fixed text of ours:

  - a string literal, a row of the text table (`AppText.<name>`), `qsTr("…")`, a number, or a
    choice (`?:`) or join (`+`) of these;
  - anything else (a model's field, a state's property, `AppText.<name>.arg(…)`, a text assigned
    from script) counts as data.

Text elements are Qt's `Text` and `Label`, which need `textFormat: Text.PlainText` (or a format
property of their own file that defaults to it, as the kit's components have); `TextEdit` and
`TextArea` draw plain text by default and only a format set otherwise is checked. Qt's controls that
draw their `text` (or a dialog's `title`, or an attached `ToolTip.text`) with no format of their own
may only be given fixed texts, unless they draw it through a `contentItem` of ours; the kit's
`DataToolTip` and `DataText` draw data. The same holds for a text such an element is given from
script (`picker.title = name`). A kit component (src/core/ui) that declares
`property int <name>Format: Text.PlainText` may be asked for another format only with a fixed
`<name>` (`text` for `textFormat`).

Qt's own dialogs (Qt Quick Dialogs' FileDialog, MessageDialog and the rest) guess the format of
the texts they draw (a title, a message). In QML they may only be given fixed texts; C++ that opens
one (a file naming `QtQuick.Dialogs` or a widgets dialog class) hands each text it draws (a
`title`, `text`, `informativeText`, `detailedText`, or a file dialog's `acceptLabel` or
`rejectLabel`, set with setProperty() or in a property map) as a literal, a text of the table
(`stringsOf().name()`, or `texts.name()` of an `AppStrings texts`) or through
`plainDialogText(...)`, which makes data plain.

A justified exception carries `// plain-text: <reason>` on the element's first line.

    check-plain-text.py [<checkout>]
"""
import pathlib
import re
import sys

FORMAT_TYPES = {"Text", "Label"}
PLAIN_BY_DEFAULT = {"TextEdit", "TextArea"}
# Qt's controls that draw `text` (or `title`) through the style's own text item, format guessed.
CONTROL_TEXT = {
    "Button": "text", "ToolButton": "text", "RoundButton": "text", "DelayButton": "text",
    "CheckBox": "text", "RadioButton": "text", "Switch": "text", "TabButton": "text",
    "MenuItem": "text", "MenuBarItem": "text", "ItemDelegate": "text", "CheckDelegate": "text",
    "RadioDelegate": "text", "SwitchDelegate": "text", "SwipeDelegate": "text", "ToolTip": "text",
    "Dialog": "title", "Menu": "title", "GroupBox": "title",
}
# Qt Quick Dialogs' types and the texts each draws with a guessed format.
QT_DIALOGS = {
    "FileDialog": ("title", "acceptLabel", "rejectLabel"), "FolderDialog": ("title", "acceptLabel", "rejectLabel"),
    "ColorDialog": ("title",), "FontDialog": ("title",),
    "MessageDialog": ("title", "text", "informativeText", "detailedText"),
}
PLAIN = re.compile(r"^(Text|TextEdit|Label)\.PlainText$")
KIT = pathlib.Path("src/core/ui")
FORMAT_PROPERTY = re.compile(r"\bproperty\s+int\s+(\w*[fF]ormat)\s*:\s*(?:Text|TextEdit)\.PlainText\b")
ALLOW = re.compile(r"//\s*plain-text:\s*\S")


class Element:
    def __init__(self, type_name, line, first_line):
        self.type = type_name.split(".")[-1]
        self.line = line
        self.first_line = first_line
        self.bindings = {}  # name -> expression text
        self.objects = set()  # names of bindings that hold an object (contentItem, header...)


class Parser:
    """Just enough of QML to find each object, its type and its script bindings."""

    def __init__(self, text):
        self.text = text
        self.pos = 0
        self.elements = []
        self.lines = text.split("\n")

    def line_at(self, pos):
        return self.text.count("\n", 0, pos) + 1

    def skip_space(self, newlines=True):
        t = self.text
        while self.pos < len(t):
            c = t[self.pos]
            if c in " \t\r;" or (newlines and c == "\n"):
                self.pos += 1
            elif t.startswith("//", self.pos):
                end = t.find("\n", self.pos)
                self.pos = len(t) if end < 0 else end
            elif t.startswith("/*", self.pos):
                end = t.find("*/", self.pos)
                self.pos = len(t) if end < 0 else end + 2
            else:
                break

    def skip_string(self):
        t = self.text
        quote = t[self.pos]
        self.pos += 1
        while self.pos < len(t) and t[self.pos] != quote:
            self.pos += 2 if t[self.pos] == "\\" else 1
        self.pos += 1

    def skip_balanced(self):
        """From an opening bracket to just past its closing one."""
        t = self.text
        depth = 0
        while self.pos < len(t):
            c = t[self.pos]
            if c in "\"'`":
                self.skip_string()
                continue
            if t.startswith("//", self.pos) or t.startswith("/*", self.pos):
                self.skip_space(newlines=False)
                continue
            self.pos += 1
            if c in "([{":
                depth += 1
            elif c in ")]}":
                depth -= 1
                if depth == 0:
                    return

    def expression(self):
        """A binding's script, to the end of its line (longer when brackets or an operator carry on)."""
        t = self.text
        start = self.pos
        while self.pos < len(t):
            c = t[self.pos]
            if c in "\"'`":
                self.skip_string()
            elif c in "([{":
                self.skip_balanced()
            elif c in "\n;}" or t.startswith("//", self.pos):
                if c == "}":
                    break
                code = t[start : self.pos].rstrip()
                rest = t[self.pos :]
                following = re.match(r"(?:;?[ \t]*(?://[^\n]*)?\n)+[ \t]*(\?|:|\.|\+|-|&&|\|\||\*|/(?!/))", rest)
                if code and (code[-1] in "?:+-*/&|,.=<>!" or following) and c != ";":
                    self.skip_space(newlines=False)
                    if self.pos < len(t) and t[self.pos] == "\n":
                        self.pos += 1
                    continue
                break
            else:
                self.pos += 1
        return t[start : self.pos].strip()

    def parse_file(self):
        t = self.text
        while True:
            self.skip_space()
            if self.pos >= len(t):
                return self.elements
            m = re.compile(r"(import|pragma)\b[^\n]*").match(t, self.pos)
            if m:
                self.pos = m.end()
                continue
            m = re.compile(r"([A-Z][\w.]*)\s*\{").match(t, self.pos)
            if not m:
                return self.elements
            self.pos = m.end()
            self.parse_object(m.group(1), m.start())

    def parse_object(self, type_name, start):
        element = Element(type_name, self.line_at(start), self.lines[self.line_at(start) - 1])
        self.elements.append(element)
        t = self.text
        member = re.compile(
            r"(?:(?:readonly|required|default)\s+)*property\s+[\w<>.]+\s+(\w+)\s*(:)?"
            r"|(signal)\b|(function)\b|(enum)\b|(component)\s+\w+\s*:"
            r"|([A-Z][\w.]*)\s+on\s+[\w.]+\s*\{"
            r"|([A-Z][\w.]*)\s*\{"
            r"|([\w.]+)\s*:"
        )
        while True:
            self.skip_space()
            if self.pos >= len(t):
                return
            if t[self.pos] == "}":
                self.pos += 1
                return
            m = member.match(t, self.pos)
            if not m:
                # Something this reader does not know: step over the line.
                end = t.find("\n", self.pos)
                self.pos = len(t) if end < 0 else end
                continue
            self.pos = m.end()
            if m.group(3) or m.group(4) or m.group(5):
                # A signal's line, a function's or an enum's body.
                while self.pos < len(t) and t[self.pos] not in "{\n":
                    if t[self.pos] == "(":
                        self.skip_balanced()
                    else:
                        self.pos += 1
                if self.pos < len(t) and t[self.pos] == "{":
                    self.skip_balanced()
            elif m.group(6):
                self.skip_space()
                o = re.compile(r"([A-Z][\w.]*)\s*\{").match(t, self.pos)
                if o:
                    self.pos = o.end()
                    self.parse_object(o.group(1), o.start())
            elif m.group(7):
                self.parse_object(m.group(7), m.start())
            elif m.group(8):
                self.parse_object(m.group(8), m.start())
            else:
                name = m.group(1) or m.group(9)
                if m.group(1) and not m.group(2):
                    continue  # a property declared without a value
                self.value(element, name)

    def value(self, element, name):
        t = self.text
        self.skip_space(newlines=False)
        o = re.compile(r"([A-Z][\w.]*)\s*\{").match(t, self.pos)
        if o:
            element.objects.add(name)
            self.pos = o.end()
            self.parse_object(o.group(1), o.start())
            return
        if t.startswith("[", self.pos) and re.compile(r"\[\s*[A-Z][\w.]*\s*\{").match(t, self.pos):
            element.objects.add(name)
            self.pos += 1
            while True:
                self.skip_space()
                o = re.compile(r"([A-Z][\w.]*)\s*\{").match(t, self.pos)
                if not o:
                    break
                self.pos = o.end()
                self.parse_object(o.group(1), o.start())
                self.skip_space()
                if t.startswith(",", self.pos):
                    self.pos += 1
            self.skip_space()
            if t.startswith("]", self.pos):
                self.pos += 1
            return
        element.bindings[name] = self.expression()


def split_top(expr, separators):
    """The expression's parts at `separators` outside brackets and strings, with the separators."""
    parts, depth, start, i = [], 0, 0, 0
    while i < len(expr):
        c = expr[i]
        if c in "\"'`":
            j = i + 1
            while j < len(expr) and expr[j] != c:
                j += 2 if expr[j] == "\\" else 1
            i = j + 1
            continue
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif depth == 0 and c in separators:
            parts.append((expr[start:i], c))
            start = i + 1
        i += 1
    parts.append((expr[start:], None))
    return parts


def is_fixed(expr):
    expr = expr.strip()
    while expr.startswith("(") and expr.endswith(")") and len(split_top(expr[1:-1], "")) == 1 and _wraps(expr):
        expr = expr[1:-1].strip()
    if re.fullmatch(r'"(?:[^"\\]|\\.)*"|\'(?:[^\'\\]|\\.)*\'|-?\d+(?:\.\d+)?', expr):
        return True
    if re.fullmatch(r"AppText\s*\.\s*\w+", expr):
        return True
    if re.fullmatch(r'qsTr\(\s*"(?:[^"\\]|\\.)*"\s*\)', expr):
        return True
    # cond ? a : b — the condition may be anything, both choices must be fixed.
    parts = split_top(expr, "?")
    if len(parts) > 1:
        rest = "?".join(p for p, _ in parts[1:])
        depth_q, i = 0, 0
        for piece, sep in split_top(rest, "?:"):
            i += len(piece)
            if sep == "?":
                depth_q += 1
            elif sep == ":":
                if depth_q == 0:
                    return is_fixed(rest[:i]) and is_fixed(rest[i + 1 :])
                depth_q -= 1
            i += 1
        return False
    joined = split_top(expr, "+")
    if len(joined) > 1:
        return all(p.strip() and is_fixed(p) for p, _ in joined)
    return False


def _wraps(expr):
    """Whether the first bracket closes at the end: "(a) + (b)" is not one wrapped expression."""
    depth = 0
    for i, c in enumerate(expr):
        depth += c == "("
        depth -= c == ")"
        if depth == 0:
            return i == len(expr) - 1
    return False


def drawn_by_us(element, control):
    """Whether the element draws the control's text through an item of ours, not the style's."""
    return ("header" if CONTROL_TEXT[control] == "title" else "contentItem") in element.objects


def kit_formats(root):
    """The kit's components and their format properties that default to plain text."""
    kit = {}
    folder = root / KIT
    if folder.is_dir():
        for path in folder.glob("*.qml"):
            names = FORMAT_PROPERTY.findall(path.read_text(encoding="utf-8"))
            if names:
                kit[path.stem] = set(names)
    return kit


def shown_by(format_name):
    return "text" if format_name == "textFormat" else format_name[: -len("Format")]


def problems(root):
    found = []
    kit = kit_formats(root)
    parsed = {}
    for path in sorted((root / "src").rglob("*.qml")):
        text = path.read_text(encoding="utf-8")
        parsed[path] = (text, Parser(text).parse_file())
    roots = {path.stem: elements[0] for path, (_, elements) in parsed.items() if elements}

    def control(type_name, seen=()):
        """The Qt control a type is, when it draws its text through the style's own item."""
        if type_name in CONTROL_TEXT:
            return type_name
        top = roots.get(type_name)
        if top is None or type_name in seen:
            return None
        base = control(top.type, seen + (type_name,))
        if base and drawn_by_us(top, base):
            return None
        return base

    for path, (text, elements) in parsed.items():
        own_formats = set(FORMAT_PROPERTY.findall(text))
        rel = path.relative_to(root)
        for e in elements:
            if ALLOW.search(e.first_line):
                continue
            where = f"{rel}:{e.line}: {e.type}"
            b = e.bindings
            if "ToolTip.text" in b and not is_fixed(b["ToolTip.text"]):
                found.append(f"{where}: ToolTip.text shows data through the style's tooltip; use a DataToolTip")
            fmt = b.get("textFormat")
            plain = fmt is not None and bool(
                PLAIN.match(fmt) or re.fullmatch(r"(?:\w+\.)?\w+", fmt) and fmt.split(".")[-1] in own_formats
            )
            fixed_text = "text" in b and is_fixed(b["text"])
            if e.type in FORMAT_TYPES and not plain and not fixed_text:
                found.append(f"{where}: shows data without textFormat: Text.PlainText")
            elif fmt is not None and not plain and not fixed_text:
                found.append(f"{where}: shows data with textFormat: {fmt}")
            ctl = control(e.type)
            if ctl:
                shown = CONTROL_TEXT[ctl]
                if shown in b and not is_fixed(b[shown]) and not drawn_by_us(e, ctl):
                    found.append(f"{where}: {shown} shows data through the style's text; use a kit component")
            for shown in QT_DIALOGS.get(e.type, ()):
                if shown in b and not is_fixed(b[shown]):
                    found.append(f"{where}: {shown} shows data through Qt's dialog, which guesses its format")
            for name in kit.get(e.type, ()) if e.type != path.stem else ():
                value = b.get(name)
                if name != "textFormat" and value is not None and not PLAIN.match(value):
                    if not is_fixed(b.get(shown_by(name), "")):
                        found.append(f"{where}: {name} is not plain for a {shown_by(name)} that is not fixed")
        found.extend(script_problems(rel, text, elements, control))
    return found + cpp_problems(root)


ASSIGNED = re.compile(r"\b(\w+)\.(\w+)\s*=(?!=)[ \t]*([^\n;]*)")


def script_problems(rel, text, elements, control):
    """Texts given from script (`picker.title = name`) to what draws them with a guessed format."""
    by_id = {e.bindings["id"].strip(): e for e in elements if "id" in e.bindings}
    found = []
    for m in ASSIGNED.finditer(text):
        e = by_id.get(m.group(1))
        if e is None:
            continue
        name, value = m.group(2), m.group(3)
        ctl = control(e.type)
        drawn = name in QT_DIALOGS.get(e.type, ()) or (
            ctl is not None and CONTROL_TEXT[ctl] == name and not drawn_by_us(e, ctl)
        )
        line = text.count("\n", 0, m.start()) + 1
        if drawn and not is_fixed(value) and not ALLOW.search(text.split("\n")[line - 1]):
            found.append(f"{rel}:{line}: {e.type}: {name} is given data from script, drawn with a guessed format")
    return found


CPP_OPENS_DIALOG = re.compile(
    r"QtQuick\.Dialogs|\bQ(?:MessageBox|FileDialog|InputDialog|ColorDialog|FontDialog|ErrorMessage|ProgressDialog)\b"
)
DRAWN_KEY = (
    r'(?:QStringLiteral|QLatin1String|QString::fromLatin1|u8?)?\(?\s*'
    r'"(title|text|informativeText|detailedText|acceptLabel|rejectLabel)"\s*\)?(?:_qs|_s|_L1)?'
)
CPP_HANDED = re.compile(
    r"(?:setProperty\(\s*" + DRAWN_KEY + r"\s*,"  # dialog->setProperty("title", X)
    r"|\{\s*" + DRAWN_KEY + r"\s*,"  # {QStringLiteral("title"), X} in a map
    r"|\.insert\(\s*" + DRAWN_KEY + r"\s*,)"  # map.insert("title", X)
)
CPP_FIXED = re.compile(r'^(?:(?:QStringLiteral|QLatin1String|tr)\(\s*"(?:[^"\\]|\\.)*"\s*\)|"(?:[^"\\]|\\.)*"(?:_qs|_s)?)$')


# A text of the table (src/core/localization): `stringsOf().saveCaps()`, or a getter of an AppStrings
# the file names (`const AppStrings texts = stringsOf();` ... `texts.saveCaps()`), with no value in it.
CPP_TABLE = re.compile(r"\bAppStrings\s+(\w+)\s*[=({]")


def table_text(value, tables):
    m = re.fullmatch(r"(?:stringsOf\(\)|(\w+))\s*\.\s*\w+\(\)", value)
    return bool(m) and (m.group(1) is None or m.group(1) in tables)


def cpp_value(text, start):
    """The C++ expression from start to the ',' or closing bracket that ends it."""
    depth, i = 0, start
    while i < len(text):
        c = text[i]
        if c == '"':
            i += 1
            while i < len(text) and text[i] != '"':
                i += 2 if text[i] == "\\" else 1
        elif c in "([{":
            depth += 1
        elif c in ")]}":
            if depth == 0:
                break
            depth -= 1
        elif c == "," and depth == 0:
            break
        i += 1
    return text[start:i].strip()


def cpp_problems(root):
    """C++ that hands data to a text Qt's own dialog draws without making it plain."""
    found = []
    for path in sorted(p for p in (root / "src").rglob("*") if p.suffix in (".cpp", ".h")):
        text = path.read_text(encoding="utf-8")
        if not CPP_OPENS_DIALOG.search(text):
            continue
        rel = path.relative_to(root)
        tables = set(CPP_TABLE.findall(text))
        for m in CPP_HANDED.finditer(text):
            key = next(g for g in m.groups() if g)
            value = cpp_value(text, m.end())
            line = text.count("\n", 0, m.start()) + 1
            if ALLOW.search(text.split("\n")[line - 1]):
                continue
            if not (CPP_FIXED.match(value) or value.startswith("plainDialogText(") or table_text(value, tables)):
                found.append(f"{rel}:{line}: the dialog's {key} is handed {value} without plainDialogText()")
    return found


def main():
    root = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent
    found = problems(root)
    if found:
        print("Text elements must draw data as plain text (see scripts/check-plain-text.py):")
        print("\n".join("  " + p for p in found))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
