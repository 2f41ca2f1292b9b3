#!/usr/bin/python3
"""Prints the paragraphs of a document as a JSON list of [text, runs], runs
being [character style, text] pairs: the character style's name as the word
processor shows it ("" for text in none), adjacent pieces of one style joined.
Read by python-docx for .docx ("docx") and odfpy for .odt ("odt"); with
"libreoffice", LibreOffice opens the file (any of the three formats), saves it
as .odt, and odfpy reads that.

Usage: read_runs.py docx|odt|libreoffice FILE
"""
import json
import sys

from read_styles import paragraphs, shown_style_names, through_libreoffice


def joined(runs):
    out = []
    for style, text in runs:
        if not text:
            continue
        if out and out[-1][0] == style:
            out[-1][1] += text
        else:
            out.append([style, text])
    return out


def docx_runs(path):
    import docx
    found = []
    for p in docx.Document(path).paragraphs:
        runs = []
        for run in p.runs:
            # A run without a character style of its own has the default one.
            has_style = run._r.rPr is not None and run._r.rPr.rStyle is not None
            runs.append([run.style.name if has_style else "", run.text])
        found.append([p.text, joined(runs)])
    return found


def odt_runs(path):
    from odf import opendocument
    from odf.namespaces import TEXTNS

    doc = opendocument.load(path)
    style_of = shown_style_names(doc)

    def pieces(node, style, runs):
        for child in node.childNodes:
            if child.nodeType == child.TEXT_NODE:
                runs.append([style, child.data])
            elif child.nodeType != child.ELEMENT_NODE:
                continue
            elif child.qname == (TEXTNS, "span"):
                pieces(child, style_of(child.getAttrNS(TEXTNS, "style-name") or "") or style, runs)
            elif child.qname == (TEXTNS, "s"):
                runs.append([style, " " * int(child.getAttrNS(TEXTNS, "c") or 1)])
            elif child.qname == (TEXTNS, "tab"):
                runs.append([style, "\t"])
            elif child.qname == (TEXTNS, "line-break"):
                runs.append([style, "\n"])
            elif child.qname in ((TEXTNS, "a"), (TEXTNS, "bookmark-start"), (TEXTNS, "bookmark")):
                pieces(child, style, runs)

    found = []
    for p in paragraphs(doc.text):
        runs = []
        pieces(p, "", runs)
        found.append(["".join(text for _, text in runs), joined(runs)])
    return found


if __name__ == "__main__":
    kind, path = sys.argv[1], sys.argv[2]
    reader = {"docx": docx_runs, "odt": odt_runs,
              "libreoffice": lambda p: through_libreoffice(p, odt_runs)}[kind]
    json.dump(reader(path), sys.stdout, ensure_ascii=False)
