#!/usr/bin/env python3
"""Reads a CSV table as a strict outside reader does and prints its rows as
JSON: UTF-8 after a required byte order mark, ";" between fields, RFC 4180
quotes (a stray quote is an error), and each line ended by CR LF."""
import csv
import io
import json
import sys

data = open(sys.argv[1], "rb").read()
if not data.startswith(b"\xef\xbb\xbf"):
    sys.exit("no byte order mark")
text = data[3:].decode("utf-8", errors="strict")
if text.count("\n") != text.count("\r\n") or text.count("\r") != text.count("\r\n"):
    sys.exit("a line break other than CR LF")
rows = list(csv.reader(io.StringIO(text, newline=""), delimiter=";", quotechar='"',
                       doublequote=True, strict=True))
json.dump(rows, sys.stdout, ensure_ascii=False)
