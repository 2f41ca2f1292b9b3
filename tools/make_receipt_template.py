#!/usr/bin/python3
"""Writes the sample receipt template examples/Квитанция.docx with python-docx
(Debian package python3-docx).

Usage: python3 tools/make_receipt_template.py [OUTPUT]
(OUTPUT defaults to examples/Квитанция.docx beside this folder.)

The template holds every placeholder a receipt is filled with: {номер},
{дата}, {рекламодатель}, {телефон}, {текст}, {рубрика}, {выходы}, {цена},
{оплачено}, {сумма прописью} and {кассир}. Each is typed whole into one run,
but the program finds them also after a word processor has split them.
"""
import datetime
import os
import sys

import docx
from docx.enum.table import WD_TABLE_ALIGNMENT
from docx.enum.text import WD_ALIGN_PARAGRAPH
from docx.oxml import OxmlElement
from docx.oxml.ns import qn
from docx.shared import Cm, Pt


def labelled(document, label, value, space_after=2):
    paragraph = document.add_paragraph()
    paragraph.paragraph_format.space_after = Pt(space_after)
    paragraph.add_run(label).bold = True
    paragraph.add_run(value)
    return paragraph


def shade(cell, fill):
    properties = cell._tc.get_or_add_tcPr()
    shading = OxmlElement("w:shd")
    shading.set(qn("w:val"), "clear")
    shading.set(qn("w:color"), "auto")
    shading.set(qn("w:fill"), fill)
    properties.append(shading)


def make(path):
    document = docx.Document()
    section = document.sections[0]
    section.page_width, section.page_height = Cm(21), Cm(29.7)
    section.left_margin = section.right_margin = Cm(2)
    section.top_margin = section.bottom_margin = Cm(1.5)

    normal = document.styles["Normal"]
    normal.font.name = "Liberation Serif"
    normal.element.rPr.rFonts.set(qn("w:eastAsia"), "Liberation Serif")
    normal.font.size = Pt(12)

    header = section.header.paragraphs[0]
    header.text = "Редакция газеты — приём частных объявлений"
    header.alignment = WD_ALIGN_PARAGRAPH.RIGHT
    header.runs[0].font.size = Pt(9)
    header.runs[0].italic = True

    title = document.add_paragraph()
    title.alignment = WD_ALIGN_PARAGRAPH.CENTER
    title.paragraph_format.space_after = Pt(0)
    run = title.add_run("Квитанция № {номер}")
    run.bold = True
    run.font.size = Pt(18)

    date = document.add_paragraph()
    date.alignment = WD_ALIGN_PARAGRAPH.CENTER
    date.paragraph_format.space_after = Pt(14)
    date.add_run("от {дата}").italic = True

    labelled(document, "Рекламодатель: ", "{рекламодатель}")
    labelled(document, "Телефон: ", "{телефон}", space_after=10)

    rows = [("Текст объявления", "{текст}"), ("Рубрика", "{рубрика}"), ("Выходы", "{выходы}"),
            ("Цена", "{цена}"), ("Оплачено", "{оплачено}")]
    table = document.add_table(rows=len(rows), cols=2)
    table.style = "Table Grid"
    table.alignment = WD_TABLE_ALIGNMENT.CENTER
    table.autofit = False
    table.columns[0].width, table.columns[1].width = Cm(4.5), Cm(12.5)
    for (label, value), row in zip(rows, table.rows):
        row.cells[0].width, row.cells[1].width = Cm(4.5), Cm(12.5)
        row.cells[0].paragraphs[0].add_run(label).bold = True
        shade(row.cells[0], "EDEDED")
        row.cells[1].paragraphs[0].add_run(value)

    total = document.add_paragraph()
    total.paragraph_format.space_before = Pt(12)
    total.add_run("Сумма прописью: ").bold = True
    total.add_run("{сумма прописью}").italic = True

    signature = document.add_paragraph()
    signature.paragraph_format.space_before = Pt(30)
    signature.paragraph_format.space_after = Pt(0)
    signature.add_run("Кассир ____________________ {кассир}")
    hint = document.add_paragraph()
    hint.paragraph_format.left_indent = Cm(3.6)
    small = hint.add_run("(подпись)")
    small.font.size = Pt(8)
    small.italic = True

    footer = section.footer.paragraphs[0]
    footer.text = "Сохраните квитанцию до выхода последнего номера с объявлением."
    footer.alignment = WD_ALIGN_PARAGRAPH.CENTER
    footer.runs[0].font.size = Pt(8)

    properties = document.core_properties
    properties.title = "Квитанция"
    properties.author = "Вермата"
    properties.created = properties.modified = datetime.datetime(2026, 1, 1)
    properties.last_modified_by = "Вермата"
    properties.revision = 1
    document.save(path)


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    make(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "examples", "Квитанция.docx"))
