#!/usr/bin/env python3
"""Counts the printed lines and the pages of a PDF as LibreOffice laid it out.

Usage: count_pdf_lines.py FILE.pdf LEFT COLUMN_WIDTH GAP COLUMNS (points)

Reads the words and their boxes with pdftotext -bbox (poppler-utils). A word
belongs to the column its middle falls in; the words of one column that stand
on one baseline are one line, however widely justification spaces them.
Prints "LINES PAGES PITCH": PITCH is the least distance between neighbouring
lines of a column that a tenth of the lines at least have, in hundredths of a
point: the line height of the paragraphs that fill the document.
"""
import html.parser
import subprocess
import sys


class Words(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.page = 0
        self.words = []

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "page":
            self.page += 1
        elif tag == "word":
            self.words.append((self.page, float(a["xmin"]), float(a["xmax"]), float(a["ymax"])))


def main():
    pdf, left, width, gap, columns = sys.argv[1], *map(float, sys.argv[2:5]), int(sys.argv[5])
    out = subprocess.run(["pdftotext", "-bbox", pdf, "-"], check=True, capture_output=True, text=True).stdout
    parser = Words()
    parser.feed(out)
    lines = set()
    for page, x0, x1, y in parser.words:
        middle = (x0 + x1) / 2
        column = min(columns - 1, max(0, int((middle - left + gap / 2) // (width + gap))))
        lines.add((page, column, round(y * 20)))
    pitches = {}
    ordered = sorted(lines)
    for (page, column, y), (page2, column2, y2) in zip(ordered, ordered[1:]):
        if (page, column) == (page2, column2):
            pitch = y2 - y
            pitches[pitch] = pitches.get(pitch, 0) + 1
    # Lines inside a paragraph are the nearest; spacing above and below
    # paragraphs puts the others further apart.
    frequent = [pitch for pitch, n in pitches.items() if n * 10 >= len(ordered)]
    print(len(lines), parser.page, min(frequent) * 5 if frequent else 0)


main()
