#!/usr/bin/env python3
"""Reads the JSON Lines export of every card of the current directory as a program would.

Usage: check_jsonl.py TOMOSU. For each card that --list names, the export of its records
to standard output as JSON Lines must be one JSON object a line, its keys the column titles
in order, every value of a number field a JSON number, or a string where it is no whole
number (empty, a fraction, zeros in front), every other value a string; and those lines,
imported over the card's records, must give the card's data file back byte for byte (the
export of a card without records is refused so, and the card keeps its data file).
Prints one line a card: its name, the number of records and of number values read as
numbers; exits 1 at the first card that is not so.
"""
import json
import re
import subprocess
import sys


def run(*args, given=None):
    return subprocess.run([sys.argv[1], *args], check=True, capture_output=True, input=given).stdout


def titles(fields):
    out = []
    for f in fields:
        if f["type"] == "hidden":
            continue
        names = [f["name"]] if f["repeat"] == 1 else [f"{f['name']}{j}" for j in range(1, f["repeat"] + 1)]
        out += [(n, f["type"] == "number") for n in names]
    return out


def main():
    for card in json.loads(run("--list", "--json")):
        columns = titles(json.loads(run("--fields", str(card["slot"]), "--json")))
        records = numbers = 0
        exported = run("--export", str(card["slot"]), "-", "--format", "jsonl")
        for line in exported.decode("utf-8").splitlines():
            record = json.loads(line)
            keys = list(record)
            if keys[:len(columns)] != [name for name, _ in columns] or keys[len(columns):] not in ([], ["コプロセス"]):
                sys.exit(f"{card['name']}: keys {keys}")
            for name, number in columns:
                value = record[name]
                if number and isinstance(value, int):
                    numbers += 1
                elif not isinstance(value, str) or (number and re.fullmatch(r"-?(0|[1-9][0-9]{0,14})", value) and value != "-0"):
                    sys.exit(f"{card['name']}: {name} = {value!r}")
            records += 1
        with open(card["data_file"], "rb") as f:
            before = f.read()
        if records > 0:
            run("--import", str(card["slot"]), "-", "--replace", given=exported)
        else:
            refused = subprocess.run([sys.argv[1], "--import", str(card["slot"]), "-", "--replace"],
                                     capture_output=True, input=exported)
            if refused.returncode != 1 or b"holds no records" not in refused.stderr:
                sys.exit(f"{card['name']}: an import of no records replaced the card's: {refused.stderr!r}")
        with open(card["data_file"], "rb") as f:
            if f.read() != before:
                sys.exit(f"{card['name']}: the import gave other bytes")
        print(card["name"], records, numbers)


main()
