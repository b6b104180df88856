#!/usr/bin/env python3
"""Counts the mutable process-wide state of the product code from its compiled objects.

Reads `nm` of every object file built for a product library or the program (not the tests,
benchmarks, fuzz targets or examples) and keeps the data symbols that live in writable
sections (.data, .bss and their thread-local forms): variables at namespace scope, static data
members of classes, and function-local statics (`f()::x`). It leaves out what the compiler
makes for itself (vtables, typeinfo, guard variables, reference temporaries, sanitizer
bookkeeping) and everything in read-only sections, so a `constexpr` table or a `const int`
does not count, while a `const std::string` (built at start-up, so in .bss) does.

    scripts/count_globals.py [BUILD_DIR] [--list] [--max-namespace N] [--max-local N]

BUILD_DIR defaults to build/ci. With --list every variable is printed with the object it
comes from. --max-namespace and --max-local make the command fail when a figure is above the
given bound.
"""

import argparse
import os
import re
import subprocess
import sys

# Folders of the build tree whose objects are not product code.
NOT_PRODUCT = ("tests", "bench", "fuzz", "examples", "_deps")

WRITABLE_SECTIONS = (".bss", ".data", ".tbss", ".tdata", "*COM*", "COMMON")
READ_ONLY_DATA = (".data.rel.ro",)

COMPILER_MADE = (
    "vtable for ",
    "VTT for ",
    "construction vtable for ",
    "typeinfo for ",
    "typeinfo name for ",
    "guard variable for ",
    "reference temporary ",
    "DW.ref.",
    "__odr_asan",
    "__asan",
    "___asan",
    "__ubsan",
    "__sancov",
    "__dso_handle",
    "_GLOBAL_",
    "std::__ioinit",
    "__tls_guard",
    ".",
)

# Const objects that enter a class or an event type into a registry at start-up, one per class,
# made by the registration macros: the engine's type meta-objects (whose only writable member is
# the type number given on first use), the run-time class and XML class records and
# wxWidgets' event types. They hold no state of their own and are counted apart.
REGISTRATIONS = (
    re.compile(r"::_Meta$"),
    re.compile(r"(^|::)zphRuntimeClassRegistration\w+$"),
    re.compile(r"(^|::)\w*[cC]lassInfo$"),
    re.compile(r"(^|::)EVT_[A-Z_]+$"),
)


def product_objects(build_dir):
    objects = []
    for root, dirs, files in os.walk(build_dir):
        rel = os.path.relpath(root, build_dir)
        top = rel.split(os.sep)[0]
        if top in NOT_PRODUCT:
            dirs[:] = []
            continue
        if "CMakeFiles" not in rel.split(os.sep):
            continue
        objects.extend(os.path.join(root, f) for f in files if f.endswith(".o"))
    return sorted(objects)


def split_top_level(name):
    """Splits a demangled name at the '::' that are outside brackets and parentheses."""
    parts, depth, start, i = [], 0, 0, 0
    while i < len(name):
        c = name[i]
        if c in "<([{":
            depth += 1
        elif c in ">)]}":
            depth -= 1
        elif c == ":" and depth == 0 and name.startswith("::", i):
            parts.append(name[start:i])
            i += 2
            start = i
            continue
        i += 1
    parts.append(name[start:])
    return parts


def is_function_local(name):
    # `f(int) const::x`, `f()::{lambda()#1}::operator()() const::x`: some scope before the
    # variable's own name is a function.
    scopes = split_top_level(name)[:-1]
    for scope in scopes:
        scope = scope.strip()
        if scope == "(anonymous namespace)":
            continue
        for suffix in (" const", " volatile", " &", " &&", " noexcept"):
            while scope.endswith(suffix):
                scope = scope[: -len(suffix)]
        if scope.endswith(")"):
            return True
    return False


def is_writable(section):
    if section.startswith(READ_ONLY_DATA):
        return False
    return section.startswith(WRITABLE_SECTIONS)


def read_symbols(objects):
    """Yields (object, name, class letter, kind, section) of every symbol."""
    for start in range(0, len(objects), 200):
        batch = objects[start:start + 200]
        out = subprocess.run(["nm", "-C", "-f", "sysv", *batch], check=True,
                             capture_output=True, text=True).stdout
        current = batch[0] if len(batch) == 1 else None
        for line in out.splitlines():
            if line.startswith("Symbols from "):
                current = line[len("Symbols from "):].rstrip(":")
                continue
            fields = line.split("|")
            if len(fields) < 7:
                continue
            name, _, letter, kind, _, _, section = (f.strip() for f in fields[:7])
            yield current, name, letter, kind, section


def scope_of(name):
    parts = split_top_level(name)
    return "::".join(parts[:-1]), parts[-1]


def class_scopes(symbols):
    """Scopes that are classes: they have a constructor, a destructor, a vtable or typeinfo, or
    template arguments. A namespace has none of these."""
    classes = set()
    for _, name, _, _, _ in symbols:
        for prefix in ("vtable for ", "typeinfo for "):
            if name.startswith(prefix):
                classes.add(name[len(prefix):])
        head = name.split("(", 1)[0] if "(" in name else None
        if not head:
            continue
        scope, last = scope_of(head)
        if scope and (last == split_top_level(scope)[-1].split("<", 1)[0] or last.startswith("~")):
            classes.add(scope)
    return classes


def is_class_static(name, classes):
    scope, _ = scope_of(name)
    if not scope:
        return False
    return scope in classes or split_top_level(scope)[-1].endswith(">")


def collect(build_dir):
    objects = product_objects(build_dir)
    if not objects:
        sys.exit(f"count_globals: no product objects under {build_dir} (build it first)")
    symbols = list(read_symbols(objects))
    classes = class_scopes(symbols)
    seen = {}
    for obj, name, letter, kind, section in symbols:
        if kind not in ("OBJECT", "TLS") or letter in ("U", "w"):
            continue
        if name.startswith(COMPILER_MADE) or not is_writable(section):
            continue
        # File-local symbols are one variable per object; the others one per program.
        key = (obj, name) if letter.islower() and letter not in ("u", "v") else (None, name)
        seen.setdefault(key, (name, os.path.relpath(obj, build_dir)))
    namespace_scope, class_static, function_local, registrations = [], [], [], []
    for name, obj in seen.values():
        if is_function_local(name):
            function_local.append((name, obj))
        elif any(pattern.search(name) for pattern in REGISTRATIONS):
            registrations.append((name, obj))
        elif is_class_static(name, classes):
            class_static.append((name, obj))
        else:
            namespace_scope.append((name, obj))
    return sorted(namespace_scope), sorted(class_static), sorted(function_local), sorted(registrations)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build_dir", nargs="?", default="build/ci")
    parser.add_argument("--list", action="store_true", help="print every variable")
    parser.add_argument("--max-namespace", type=int)
    parser.add_argument("--max-local", type=int)
    args = parser.parse_args()

    namespace_scope, class_static, function_local, registrations = collect(args.build_dir)
    if args.list:
        for title, items in (("namespace scope", namespace_scope),
                             ("static data members of classes", class_static),
                             ("function-local statics", function_local),
                             ("class registrations", registrations)):
            print(f"# {title}")
            for name, obj in items:
                print(f"{name}\t{obj}")
    print(f"mutable namespace-scope variables: {len(namespace_scope)}")
    print(f"mutable static data members of classes: {len(class_static)}")
    print(f"mutable function-local statics: {len(function_local)}")
    print(f"class registrations (const, counted apart): {len(registrations)}")
    failed = False
    if args.max_namespace is not None and len(namespace_scope) > args.max_namespace:
        print(f"more than {args.max_namespace} namespace-scope variables", file=sys.stderr)
        failed = True
    if args.max_local is not None and len(function_local) > args.max_local:
        print(f"more than {args.max_local} function-local statics", file=sys.stderr)
        failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
