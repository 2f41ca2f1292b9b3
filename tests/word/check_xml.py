#!/usr/bin/python3
"""Checks every XML part of a document package with expat, an independent
namespace-aware parser: each must be namespace-well-formed XML without a
DOCTYPE. Prints a JSON list of "part: problem" strings, empty when all pass.

Usage: check_xml.py [KIND] FILE
"""
import json
import sys
import xml.parsers.expat
import zipfile


def problem(data):
    parser = xml.parsers.expat.ParserCreate(namespace_separator=" ")
    doctypes = []
    parser.StartDoctypeDeclHandler = lambda *args: doctypes.append(args[0])
    try:
        parser.Parse(data, True)
    except xml.parsers.expat.ExpatError as error:
        return str(error)
    return "DOCTYPE " + doctypes[0] if doctypes else None


def main():
    found = []
    with zipfile.ZipFile(sys.argv[-1]) as package:
        for name in package.namelist():
            if name.lower().endswith((".xml", ".rels")):
                text = problem(package.read(name))
                if text:
                    found.append(name + ": " + text)
    print(json.dumps(found, ensure_ascii=False))


main()
