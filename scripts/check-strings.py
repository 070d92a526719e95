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

NAME = r"([A-Za-z][A-Za-z0-9]*)"
QML_USE = re.compile(r"\bAppText\s*\.\s*" + NAME)
CPP_USE = re.compile(r"(?:\.|->)\s*" + NAME + r"\s*\(|&\s*AppStrings::" + NAME + r"\b")
CPP_READS_TEXTS = re.compile(r"\b(AppStrings|AppText|stringsOf)\b")
LITERAL = re.compile(r'QStringLiteral\(\s*"((?:[^"\\]|\\.)*)"\s*\)')
# A quoted string or a comment, in the order met: an apostrophe inside a comment opens no string.
SQL_TOKEN = re.compile(r"--[^\n]*|'((?:[^']|'')*)'")
VALUE = re.compile(r"%[1-9]")
FAILURE_ROW = re.compile(r"^fail[A-Z]")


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


def problems(root):
    rows = read_table(root)
    found = []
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
        print("The text table must hold each text once and only texts in use:")
        print("\n".join("  " + p for p in found))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
