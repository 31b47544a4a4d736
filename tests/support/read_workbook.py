#!/usr/bin/env python3
"""Prints the first sheet of a workbook as JSON, read by openpyxl: for every cell its value,
type, number format and boldness, and the width of every column that has one."""
import datetime
import json
import sys

import openpyxl


def cell_json(cell):
    value = cell.value
    if isinstance(value, (datetime.datetime, datetime.date)):
        value = value.strftime("%Y-%m-%d %H:%M:%S")
    return {"value": value, "type": cell.data_type, "format": cell.number_format,
            "bold": bool(cell.font and cell.font.b)}


def main(path):
    sheet = openpyxl.load_workbook(path).worksheets[0]
    rows = [[cell_json(c) for c in row] for row in sheet.iter_rows()]
    widths = {letter: d.width for letter, d in sheet.column_dimensions.items() if d.width}
    json.dump({"rows": rows, "widths": widths}, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main(sys.argv[1])
