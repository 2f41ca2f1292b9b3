#!/usr/bin/python3
"""Prints every paragraph of a filled document as JSON: [text, bold text] per
paragraph, where the bold text joins the pieces set in bold. The body comes
first (tables cell by cell where they stand), then the header, then the footer.
Readers: python-docx for .docx, odfpy for .odt; "libreoffice" has LibreOffice
open any document and save it as .odt, which odfpy reads.

Usage: read_filled.py docx|odt|libreoffice FILE
"""
import json
import os
import subprocess
import sys
import tempfile


def docx_filled(path):
    import docx
    from docx.table import Table
    from docx.text.paragraph import Paragraph

    document = docx.Document(path)
    found = []

    def add(paragraph):
        found.append([paragraph.text, "".join(r.text for r in paragraph.runs if r.bold)])

    for child in document.element.body.iterchildren():
        if child.tag.endswith("}p"):
            add(Paragraph(child, document))
        elif child.tag.endswith("}tbl"):
            for row in Table(child, document).rows:
                for cell in row.cells:
                    for paragraph in cell.paragraphs:
                        add(paragraph)
    section = document.sections[0]
    for paragraph in section.header.paragraphs + section.footer.paragraphs:
        add(paragraph)
    return found


def odt_filled(path):
    from odf import opendocument, teletype
    from odf.namespaces import FONS, STYLENS, TEXTNS

    doc = opendocument.load(path)
    bold = set()
    for styles in (doc.automaticstyles, doc.styles):
        for style in styles.childNodes:
            for properties in style.childNodes:
                if properties.qname == (STYLENS, "text-properties") and \
                        properties.getAttrNS(FONS, "font-weight") == "bold":
                    bold.add(style.getAttrNS(STYLENS, "name"))

    def bold_text(node, inside):
        out = []
        for child in node.childNodes:
            if child.nodeType == child.TEXT_NODE:
                if inside:
                    out.append(str(child.data))
            elif child.nodeType == child.ELEMENT_NODE:
                style = child.getAttrNS(TEXTNS, "style-name") if child.qname == (TEXTNS, "span") else None
                if child.qname in ((TEXTNS, "s"),) and inside:
                    out.append(" " * int(child.getAttrNS(TEXTNS, "c") or 1))
                elif child.qname == (TEXTNS, "line-break") and inside:
                    out.append("\n")
                else:
                    out.append(bold_text(child, inside or style in bold))
        return "".join(out)

    found = []

    def walk(node):
        for child in node.childNodes:
            if child.nodeType != child.ELEMENT_NODE:
                continue
            if child.qname in ((TEXTNS, "p"), (TEXTNS, "h")):
                whole = child.getAttrNS(TEXTNS, "style-name") in bold
                found.append([teletype.extractText(child), bold_text(child, whole)])
            else:
                walk(child)

    walk(doc.text)
    for part in ("header", "footer"):
        for page in doc.masterstyles.childNodes:
            for child in page.childNodes:
                if child.qname == (STYLENS, part):
                    walk(child)
    return found


def libreoffice_filled(path):
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run(["soffice", "-env:UserInstallation=file://" + os.path.join(folder, "profile"),
                        "--headless", "--convert-to", "odt", "--outdir", folder, path],
                       check=True, capture_output=True, timeout=300)
        read = odt_filled(os.path.join(folder, os.path.splitext(os.path.basename(path))[0] + ".odt"))
    # LibreOffice 7.4 reads each blank of a run of blanks in RTF as U+2006 and
    # a blank, as Word shows them; they were blanks in the file.
    return [[text.replace("\u2006 ", " ") for text in paragraph] for paragraph in read]


if __name__ == "__main__":
    kind, path = sys.argv[1], sys.argv[2]
    reader = {"docx": docx_filled, "odt": odt_filled, "libreoffice": libreoffice_filled}[kind]
    json.dump(reader(path), sys.stdout, ensure_ascii=False)
