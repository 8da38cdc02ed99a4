#!/usr/bin/env python3
"""Every test a document cites as `Suite.Name` exists as TEST(Suite, Name), TEST_F or TEST_P
in tests/: a renamed or removed test must take its citation with it.

Usage: check_cited_tests.py SOURCE_DIR DOCUMENT..."""
import pathlib
import re
import sys


def main():
    if len(sys.argv) < 3 or sys.argv[1] in ("-h", "--help"):
        print(__doc__)
        return 0 if len(sys.argv) > 1 and sys.argv[1] in ("-h", "--help") else 2
    root = pathlib.Path(sys.argv[1])
    defined = set()
    for source in (root / "tests").rglob("*.cpp"):
        text = source.read_text(errors="replace")
        for suite, name in re.findall(r"\bTEST(?:_F|_P)?\(\s*(\w+)\s*,\s*(\w+)\s*\)", text):
            defined.add(f"{suite}.{name}")
    missing = []
    cited = 0
    for document in sys.argv[2:]:
        text = (root / document).read_text()
        for line_number, line in enumerate(text.splitlines(), 1):
            for test in re.findall(r"`([A-Z]\w*\.[A-Z]\w*)`", line):
                cited += 1
                if test not in defined:
                    missing.append(f"{document}:{line_number}: cites {test}, which no test defines")
    if cited == 0:
        print("no test is cited in " + ", ".join(sys.argv[2:]))
        return 1
    for entry in missing:
        print(entry)
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
