#!/usr/bin/env python3
"""Checks an issue's web page and JSON against its archive record, read here
on its own: the page must pass a strict HTML5 parse, and both files must hold
each line of the record's rubric list with the ads whose rubric field is that
line (in list order; for an alphabetical issue the same ads, their order is
checked by the C++ test). Prints "ok" or the differences; exit code 1 on any.

usage: check_web_issue.py PAGE.html ISSUE.json RECORD_FOLDER
"""
import json
import os
import sys

import html5lib


def text_of(node):
    return "".join(node.itertext())


def main():
    page, issue_json, record = sys.argv[1:4]
    errors = []
    with open(page, "rb") as f:
        raw = f.read()
    try:
        tree = html5lib.HTMLParser(strict=True, namespaceHTMLElements=False).parse(raw)
    except Exception as e:  # html5lib raises ParseError on the first error
        print("strict HTML5 parse failed:", e)
        return 1
    if b"http://" in raw or b"https://" in raw or tree.find(".//link") is not None:
        errors.append("the page refers to something outside itself")
    if tree.find(".//meta[@name='viewport']") is None:
        errors.append("no viewport")

    with open(issue_json, encoding="utf-8") as f:
        issue = json.load(f)
    with open(os.path.join(record, "manifest.json"), encoding="utf-8") as f:
        manifest = json.load(f)
    with open(os.path.join(record, "Рубрики.txt"), "rb") as f:
        lines = f.read().decode("cp1251", errors="replace").split("\r\n")
    if lines and lines[-1] == "":
        lines.pop()
    with open(os.path.join(record, "Объявления.txt"), "rb") as f:
        ads = []
        for line in f.read().decode("cp1251", errors="replace").split("\r\n"):
            if line:
                fields = (line.split("|") + ["", "", ""])[:3]
                ads.append((fields[1], fields[2]))
    alpha = manifest.get("order") == "alpha"
    if issue["order"] != ("alpha" if alpha else "list"):
        errors.append("order %r" % issue["order"])
    if issue["date"] != manifest["builtAt"][:10]:
        errors.append("date %r, built %r" % (issue["date"], manifest["builtAt"]))

    expected = [(name, [t for t, r in ads if r == name]) for name in lines]
    got = [(r["rubric"], [a["text"] for a in r["ads"]]) for r in issue["rubrics"]]
    if [n for n, _ in got] != lines:
        errors.append("rubrics %r, listed %r" % ([n for n, _ in got], lines))
    for (name, want), (_, have) in zip(expected, got):
        if (sorted(want) if alpha else want) != (sorted(have) if alpha else have):
            errors.append("rubric %r: ads %r, expected %r" % (name, have, want))
    if issue["ads"] != sum(len(a) for _, a in got):
        errors.append("ads count %r" % issue["ads"])

    # The page: the same rubrics and ads in the same order, an index entry and
    # anchor per rubric, the same telephone links.
    sections = tree.findall(".//section")
    index = tree.findall(".//nav//a")
    if len(sections) != len(issue["rubrics"]) or len(index) != len(sections):
        errors.append("%d sections, %d index links" % (len(sections), len(index)))
    for section, link, rubric in zip(sections, index, issue["rubrics"]):
        if link.get("href") != "#" + section.get("id") or section.get("id") != rubric["anchor"]:
            errors.append("anchor %r for %r" % (link.get("href"), section.get("id")))
        if text_of(section.find("h2")) != rubric["rubric"] or text_of(link) != rubric["rubric"]:
            errors.append("heading %r" % text_of(section.find("h2")))
        paragraphs = [p for p in section.findall("p") if p.get("class") == "ad"]
        if [text_of(p) for p in paragraphs] != [a["text"] for a in rubric["ads"]]:
            errors.append("page ads of %r: %r" % (rubric["rubric"], [text_of(p) for p in paragraphs]))
        for p, ad in zip(paragraphs, rubric["ads"]):
            hrefs = [a.get("href") for a in p.findall("a")]
            if hrefs != ["tel:" + n for n in ad["phones"]]:
                errors.append("links %r, phones %r" % (hrefs, ad["phones"]))
    for e in errors:
        print(e)
    if not errors:
        print("ok")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
