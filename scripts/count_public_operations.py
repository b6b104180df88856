#!/usr/bin/env python3
"""Counts the public operations a class declares in its header: member functions (constructors
and overrides included, deleted ones left out) in its public sections.

    scripts/count_public_operations.py view/ZphView.h CZphView [--list]
"""
import re
import sys


def public_operations(text, name):
    start = re.search(r'^class ' + re.escape(name) + r'\b[^;]*\{', text, re.M)
    if not start:
        sys.exit(f'no class {name}')
    body = text[start.end():]
    body = body[:re.search(r'^};', body, re.M).start()]
    access, depth, found = 'private', 0, []
    lines = body.split('\n')
    for i, line in enumerate(lines):
        code = line.split('//')[0]
        if depth == 0:
            label = re.match(r'\s*(public|private|protected):', code)
            if label:
                access = label.group(1)
                continue
            call = re.search(r'(~?\w+|operator\S+)\s*\(', code)
            if (access == 'public' and call and '= delete' not in code
                    and not re.match(r'\s*(using|struct|class|enum|friend|return)\b', code)):
                # The declaration runs on to the line that ends it.
                statement, j = code, i
                while not re.search(r'[;{]', statement) and j + 1 < len(lines):
                    j += 1
                    statement += lines[j].split('//')[0]
                found.append((call.group(1), 'override' in statement))
        depth += code.count('{') - code.count('}')
    return found


if __name__ == '__main__':
    operations = public_operations(open(sys.argv[1]).read(), sys.argv[2])
    overrides = sum(1 for _, o in operations if o)
    print(f'{len(operations)} public operations ({overrides} interface overrides, '
          f'{len(operations) - overrides} of its own)')
    if '--list' in sys.argv:
        for op, o in operations:
            print(('  override ' if o else '  own      ') + op)
