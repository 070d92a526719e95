# The inventory workbook written with Python's xlsxwriter: the yardstick of the workbook export
# benchmark. Needs Debian's python3-xlsxwriter (and python3-pil, which reads the photos' sizes).
#
# Each line on standard input is "<description.json> <output.xlsx>": the description is the one
# the application's workbook writer takes ({"widths", "header", "rowHeight", "numberFormat",
# "pictureWidth", "pictureHeight", "rows": [{"cells", "picture", "pictureName"}]}). It writes the
# same workbook: one sheet, the column widths, a bold, centred, wrapped header row, texts as text
# cells and numbers in the number format, every row at the row height, and each row's photo in
# its first cell at the picture size in pixels, moving with its cell, with its name as the
# alternative text, and flushes the file to disk. Answers "<milliseconds> <bytes>".

import json
import os
import sys
import time

import xlsxwriter
from PIL import Image


def write(description, path):
    # ZIP64 allowed: a workbook of thousands of camera photos passes 4 GB, past which the
    # application's writer too writes the zip's 64-bit records, where they are needed.
    book = xlsxwriter.Workbook(path, {"tmpdir": os.path.dirname(path), "use_zip64": True})
    sheet = book.add_worksheet()
    header = book.add_format({"bold": True, "align": "center", "valign": "vcenter", "text_wrap": True})
    number = book.add_format({"num_format": description["numberFormat"]})
    for column, width in enumerate(description["widths"]):
        sheet.set_column(column, column, width)
    for column, title in enumerate(description["header"]):
        sheet.write_string(0, column, title, header)
    wide, high = description["pictureWidth"], description["pictureHeight"]
    for row, line in enumerate(description["rows"], 1):
        for column, cell in enumerate(line["cells"]):
            if isinstance(cell, (int, float)) and not isinstance(cell, bool):
                sheet.write_number(row, column, cell, number)
            elif isinstance(cell, str) and cell:
                sheet.write_string(row, column, cell)
        sheet.set_row(row, description["rowHeight"])
        picture = line.get("picture")
        if picture:
            # The scale that gives the wanted pixel size, from the photo's own size and resolution,
            # as the writer reads them.
            with Image.open(picture) as image:
                width, height = image.size
                x_dpi, y_dpi = image.info.get("dpi", (96, 96))
            x_dpi, y_dpi = x_dpi or 96, y_dpi or 96
            sheet.insert_image(row, 0, picture, {
                "x_scale": wide * x_dpi / (96.0 * width),
                "y_scale": high * y_dpi / (96.0 * height),
                "object_position": 2,
                "description": line.get("pictureName", ""),
            })
    book.close()
    # Flushed to disk, as the application saves a document.
    with open(path, "rb") as written:
        os.fsync(written.fileno())


def main():
    descriptions = {}
    for request in sys.stdin:
        source, path = request.split()
        if source not in descriptions:
            descriptions[source] = json.load(open(source, encoding="utf-8"))
        start = time.perf_counter()
        write(descriptions[source], path)
        print("%.4f %d" % ((time.perf_counter() - start) * 1000, os.path.getsize(path)), flush=True)


main()
