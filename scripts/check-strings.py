#!/usr/bin/env python3
"""Fails when the text table holds a text twice or a row that nothing uses.

One row per text: two names for the same words drift apart when one of them is reworded, and a
translator fixes one and misses the other. A row no source reads is a text nobody sees.

A row is read when QML names it (`AppText.<name>`) or C++ calls it on the texts (`.<name>(`,
`-><name>(`, `&AppStrings::<name>`) in a source that reads the texts. Names are never built at run
time, so no other use can exist.

A row named fail<Something> holds a failure sentence a service raises in English (screens show it through
AppStrings::failure, which looks the English up): it is read when its English is written whole as a
QStringLiteral in a source of the application, so rewording the sentence there without the row fails here.
The workspace server's own refusals count too: a QStringLiteral in its sources, or a quoted string of its
schema ('…' with '' for a quote, "%" where the row has "%1").

A text the user reads that a QML file writes itself (`text: "Sign in"`) is a fault too: it stays English
whatever the language chosen. Only a few texts read the same in every language (UNTRANSLATED).

    check-strings.py [<checkout>]
"""
import pathlib
import re
import sys

TABLE = pathlib.Path("src/core/localization/app_strings.tsv")
SERVER = pathlib.Path("tools/workspace-server")

# Rows that share their English but need different Spanish: the words agree with different nouns.
ALLOWED = {
    ("buildingsOtherFloor", "unitTypeOther"): "floors are counted in the plural, a unit type is one",
    ("fdFilterAll", "srFilterAll"): "all parcels (masculine) against all requests (feminine)",
    ("fdFilterReceived", "parcelReceived"): "the filter counts parcels, a row states one parcel",
    ("fdFilterPickedUp", "fdPickedUp"): "the filter counts parcels, a row states one parcel",
    ("fdFilterReturned", "fdReturned"): "the filter counts parcels, a row states one parcel",
    ("completedInspectionChip", "completedCountCaps"): "one inspection's chip against a count of many",
    ("apartmentOpenWorkOrders", "dashOpenWorkOrdersMetric"): "a button that opens them against a count of open ones",
    ("invAddItemCaps", "piAddItem"): "an inventory article against a checklist element of an inspection",
    ("schedStatusCompleted", "srStatusCompleted"): "a shift (masculine) against a request (feminine)",
    ("incidentStatusOpen", "srStatusOpen"): "an incident (masculine) against a request (feminine)",
}

# Texts a QML file may write itself: they read the same in every language.
UNTRANSLATED = {
    "Korvalinde": "the product's name",
    "Toyota Camry": "a field's example value, a vehicle's make and model",
    "Main Property": "a field's example value, the name a building without one is stored under",
}

NAME = r"([A-Za-z][A-Za-z0-9]*)"
QML_USE = re.compile(r"\bAppText\s*\.\s*" + NAME)
CPP_USE = re.compile(r"(?:\.|->)\s*" + NAME + r"\s*\(|&\s*AppStrings::" + NAME + r"\b")
CPP_READS_TEXTS = re.compile(r"\b(AppStrings|AppText|stringsOf)\b")
LITERAL = re.compile(r'QStringLiteral\(\s*"((?:[^"\\]|\\.)*)"\s*\)')
# A quoted string or a comment, in the order met: an apostrophe inside a comment opens no string.
SQL_TOKEN = re.compile(r"--[^\n]*|'((?:[^']|'')*)'")
VALUE = re.compile(r"%[1-9]")
FAILURE_ROW = re.compile(r"^fail[A-Z]")
# A QML property the user reads, bound on one line; the quoted texts in its binding.
SHOWN_NAMES = (
    r"(?:text|label|title|heading|message|buttonText|hint|placeholderText|subtitle|tip|description|"
    r"caption|ToolTip\.text|Accessible\.name|Accessible\.description)"
)
# At a line's start, or first inside an item written on one line (`Chip { label: "…" }`).
SHOWN_PROPERTY = re.compile(r"^[ \t]*(?:[A-Za-z][A-Za-z0-9_.]*[ \t]*\{[ \t]*)?" + SHOWN_NAMES + r"[ \t]*:(.*)$", re.M)
# Another key of an object written on the same line (`icon: "…"` after `description: …,`).
OTHER_KEY = re.compile(r"([A-Za-z_][A-Za-z0-9_.]*)\s*:\s*$")
QUOTED = re.compile(r"(\"(?:[^\"\\]|\\.)*\"|'(?:[^'\\]|\\.)*')")
COMPARISON = re.compile(r"(?:===|!==|==|!=)\s*$|^\s*(?:===|!==|==|!=)")
WORD = re.compile(r"[A-Za-z]{2,}")


def read_table(root):
    rows = []
    path = root / TABLE
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        if not line or line.startswith("#"):
            continue
        name, english, spanish = line.split("\t")
        rows.append((name, english, spanish, number))
    return rows


def used_names(root, rows=()):
    used = set()
    literals = set()
    for path in (root / "src").rglob("*"):
        if path.suffix == ".qml":
            used.update(m.group(1) for m in QML_USE.finditer(path.read_text(encoding="utf-8")))
        elif path.suffix in (".cpp", ".h"):
            text = path.read_text(encoding="utf-8")
            literals.update(m.group(1) for m in LITERAL.finditer(text))
            if CPP_READS_TEXTS.search(text):
                used.update(m.group(1) or m.group(2) for m in CPP_USE.finditer(text))
    server_sql = set()
    server = root / SERVER
    if server.is_dir():
        for path in server.rglob("*"):
            if path.suffix in (".cpp", ".h"):
                literals.update(m.group(1) for m in LITERAL.finditer(path.read_text(encoding="utf-8")))
            elif path.suffix == ".sql":
                sql = path.read_text(encoding="utf-8")
                server_sql.update(m.group(1).replace("''", "'") for m in SQL_TOKEN.finditer(sql) if m.group(1))
    for name, english, *_ in rows:
        if not FAILURE_ROW.match(name):
            continue
        if english.replace("\\", "\\\\").replace('"', '\\"') in literals or VALUE.sub("%", english) in server_sql:
            used.add(name)
    return used


def written_in_qml(root):
    """The texts QML files write themselves where the user reads them, as (path, line, text)."""
    written = []
    for path in sorted((root / "src").rglob("*.qml")):
        source = path.read_text(encoding="utf-8")
        for match in SHOWN_PROPERTY.finditer(source):
            binding = match.group(1)
            if binding.lstrip().startswith("//"):
                continue
            pieces = QUOTED.split(binding)
            # Odd pieces are the quoted texts; a text compared with is a value, not a text shown.
            for i in range(1, len(pieces), 2):
                text = pieces[i][1:-1]
                if COMPARISON.search(pieces[i - 1]) or COMPARISON.search(pieces[i + 1]):
                    continue
                key = OTHER_KEY.search(pieces[i - 1])
                if key and not re.fullmatch(SHOWN_NAMES, key.group(1)):
                    continue
                if WORD.search(text) and text not in UNTRANSLATED:
                    line = source.count("\n", 0, match.start(1)) + 1
                    written.append((path.relative_to(root), line, text))
    return written


def problems(root):
    rows = read_table(root)
    found = []
    for path, line, text in written_in_qml(root):
        found.append(f'{path}:{line}: "{text}" is written in the page; take it from the text table')
    used = used_names(root, rows)
    for name, english, _, number in rows:
        if name not in used:
            found.append(f"{TABLE}:{number}: {name} is not used; remove the row")

    by_english = {}
    for row in rows:
        by_english.setdefault(row[1], []).append(row)
    allowed = {tuple(sorted(names)) for names in ALLOWED}
    allowed_seen = set()
    for english, group in by_english.items():
        if len(group) < 2:
            continue
        names = tuple(sorted(r[0] for r in group))
        spanish = {r[2] for r in group}
        if names in allowed and len(spanish) == len(group):
            allowed_seen.add(names)
            continue
        lines = ", ".join(f"{r[0]} (line {r[3]})" for r in group)
        found.append(f'{TABLE}: "{english}" is written {len(group)} times: {lines}; keep one row')
    names_in_table = {r[0] for r in rows}
    for names in sorted(allowed - allowed_seen):
        if set(names) <= names_in_table:
            found.append(f"{TABLE}: {', '.join(names)} are allowed to share their English but no longer do "
                         "(or their Spanish is the same); update the list")
        else:
            found.append(f"{TABLE}: the allowed pair {', '.join(names)} names a row that is gone; "
                         "update the list")
    return found


def main():
    root = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent
    found = problems(root)
    if found:
        print("The text table must hold each text once and only texts in use, and pages take their texts from it:")
        print("\n".join("  " + p for p in found))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
