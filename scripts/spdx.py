#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Puts the licence's SPDX identifier into the first line of every source,
build file and script of the repository that lacks it (after a #! line),
and touches nothing else, so that the change merges as one line per file.

    python3 scripts/spdx.py           # add the line where it is missing
    python3 scripts/spdx.py --check   # list the files without it; status 1 if any
    python3 scripts/spdx.py -- PATH.. # only these paths (below the top folder)
"""
import re
import subprocess
import sys

TAG = 'SPDX-License-Identifier: MIT'
SOURCES = re.compile(r'(\.(cpp|h|c|cmake|sh|py|bash)|CMakeLists\.txt|Doxyfile\.in|Config\.cmake\.in|\.1\.in)$')


def comment(path):
    if path.endswith(('.cpp', '.h', '.c')):
        return '// ' + TAG + '\n'
    if path.endswith('.1.in'):
        return '.\\" ' + TAG + '\n'
    return '# ' + TAG + '\n'


def has_tag(text):
    return any(TAG in line for line in text.split('\n', 2)[:2])


def main(argv):
    check = '--check' in argv
    if '--' in argv:
        paths = argv[argv.index('--') + 1:]
    else:
        paths = subprocess.run(['git', 'ls-files'], capture_output=True, text=True, check=True).stdout.split('\n')
    missing = []
    for path in paths:
        if not SOURCES.search(path):
            continue
        with open(path, encoding='utf-8') as f:
            text = f.read()
        if has_tag(text):
            continue
        missing.append(path)
        if check:
            continue
        tag = comment(path)
        if text.startswith('#!'):
            end = text.index('\n') + 1
            text = text[:end] + tag + text[end:]
        else:
            text = tag + text
        with open(path, 'w', encoding='utf-8') as f:
            f.write(text)
    for path in missing:
        print(path)
    return 1 if check and missing else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
