#!/usr/bin/env python3
"""Prints the cells of a workbook as the tests compare them, using only the standard library.

One line per sheet ("sheet NAME"), then one line per row: its cells separated by a tab,
each "s:" and the text or "n:" and the number as stored; an empty cell is empty.
"""
import re
import sys
import xml.etree.ElementTree as ET
import zipfile

NS = {"m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main",
      "r": "http://schemas.openxmlformats.org/officeDocument/2006/relationships"}


def column(ref):
    n = 0
    for ch in re.match(r"[A-Z]+", ref).group(0):
        n = n * 26 + ord(ch) - ord("A") + 1
    return n - 1


def text_of(node):
    # Control characters are stored as _xHHHH_, as spreadsheets read them.
    text = "".join(t.text or "" for t in node.iter("{%s}t" % NS["m"]))
    return re.sub(r"_x([0-9A-Fa-f]{4})_", lambda m: chr(int(m.group(1), 16)), text)


def main(path):
    with zipfile.ZipFile(path) as z:
        shared = []
        if "xl/sharedStrings.xml" in z.namelist():
            root = ET.fromstring(z.read("xl/sharedStrings.xml"))
            shared = [text_of(si) for si in root.findall("m:si", NS)]
        book = ET.fromstring(z.read("xl/workbook.xml"))
        rels = ET.fromstring(z.read("xl/_rels/workbook.xml.rels"))
        target = {r.get("Id"): r.get("Target") for r in rels}
        out = []
        for sheet in book.find("m:sheets", NS):
            out.append("sheet " + sheet.get("name"))
            rid = sheet.get("{%s}id" % NS["r"])
            data = ET.fromstring(z.read("xl/" + target[rid]))
            for row in data.find("m:sheetData", NS):
                cells = []
                for c in row.findall("m:c", NS):
                    col = column(c.get("r"))
                    while len(cells) < col:
                        cells.append("")
                    kind = c.get("t")
                    if kind == "inlineStr":
                        cells.append("s:" + text_of(c.find("m:is", NS)))
                    elif kind == "s":
                        cells.append("s:" + shared[int(c.find("m:v", NS).text)])
                    elif kind == "str":
                        cells.append("s:" + (c.find("m:v", NS).text or ""))
                    else:
                        cells.append("n:" + c.find("m:v", NS).text)
                out.append("\t".join(cells))
    sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8"))


if __name__ == "__main__":
    main(sys.argv[1])
