#!/usr/bin/python3
"""Prints the paragraphs of a document as a JSON list of [style, text] pairs,
the style being the paragraph style's name as the word processor shows it, in
lower case. Read by python-docx for .docx and odfpy for .odt; an RTF document
is read by LibreOffice, saved as .odt and read from that.

Usage: read_styles.py docx|odt|rtf FILE
"""
import json
import os
import subprocess
import sys
import tempfile


def docx_styles(path):
    import docx
    return [[p.style.name.lower(), p.text] for p in docx.Document(path).paragraphs]


def shown_style_names(doc):
    """A function from a style's name in an odfpy document to the name the
    word processor shows: automatic styles stand for their parent, the style
    the user chose."""
    from odf.namespaces import STYLENS

    parents, shown = {}, {}
    for styles in (doc.automaticstyles, doc.styles):
        for style in styles.childNodes:
            if style.nodeType != style.ELEMENT_NODE or style.qname != (STYLENS, "style"):
                continue
            name = style.getAttrNS(STYLENS, "name")
            if styles is doc.automaticstyles:
                parents[name] = style.getAttrNS(STYLENS, "parent-style-name")
            else:
                shown[name] = style.getAttrNS(STYLENS, "display-name") or name

    def style_of(name):
        name = parents.get(name, name) or ""
        return shown.get(name, name)
    return style_of


def paragraphs(node):
    """The text:p and text:h elements below node, in document order."""
    from odf.namespaces import TEXTNS

    for child in node.childNodes:
        if child.nodeType == child.ELEMENT_NODE and child.qname in ((TEXTNS, "p"), (TEXTNS, "h")):
            yield child
        elif child.nodeType == child.ELEMENT_NODE:
            yield from paragraphs(child)


def odt_styles(path):
    from odf import opendocument, teletype
    from odf.namespaces import TEXTNS

    doc = opendocument.load(path)
    style_of = shown_style_names(doc)
    return [[style_of(p.getAttrNS(TEXTNS, "style-name") or "").lower(), teletype.extractText(p)]
            for p in paragraphs(doc.text)]


def through_libreoffice(path, read_odt):
    """LibreOffice opens path and saves it as .odt; read_odt reads that."""
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run(["soffice", "-env:UserInstallation=file://" + os.path.join(folder, "profile"),
                        "--headless", "--convert-to", "odt", "--outdir", folder, path],
                       check=True, capture_output=True, timeout=300)
        return read_odt(os.path.join(folder, os.path.splitext(os.path.basename(path))[0] + ".odt"))


def rtf_styles(path):
    return through_libreoffice(path, odt_styles)


if __name__ == "__main__":
    kind, path = sys.argv[1], sys.argv[2]
    reader = {"docx": docx_styles, "odt": odt_styles, "rtf": rtf_styles}[kind]
    json.dump(reader(path), sys.stdout, ensure_ascii=False)
