#!/usr/bin/env python3
"""The count of process-wide state sorts each kind of variable where it belongs.

One source file plants one of each kind; it is compiled the way the product is (with the
sanitizers, so their bookkeeping is there to be left out) into a small build tree, and
scripts/count_globals.py --list must list exactly the variables of each kind.
"""

import pathlib
import subprocess
import sys
import tempfile
import unittest

COUNT = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "count_globals.py"

SOURCE = r"""
#include <string>
namespace { int counter = 0; }
namespace parts { bool enabled = true; }
thread_local int depth = 0;
const std::string kBuiltName = "made at start-up";
constexpr int kTable[] = {1, 2, 3};
const int kLimit = 7;
struct Shape {
    virtual ~Shape() = default;
    virtual int Sides() const { return kTable[0] + kLimit; }
    static int s_made;
};
int Shape::s_made = 0;
template <class T> struct Registry { static inline T* s_current = nullptr; };
int* Current() { return Registry<int>::s_current; }
int& Cache() { static int cache = 0; return cache; }
std::string& Named() { static std::string name; return name; }
int Use() { ++counter; Shape shape; return shape.Sides() + counter + depth + (parts::enabled ? 1 : 0) +
    static_cast<int>(kBuiltName.size()) + Cache() + static_cast<int>(Named().size()); }
"""

TEST_SOURCE = "int depthInATest = 0;\n"

FLAGS = ["-std=c++20", "-O1", "-fsanitize=address,undefined", "-c"]


def listed(output, title):
    lines = output.splitlines()
    start = lines.index(f"# {title}") + 1
    names = []
    for line in lines[start:]:
        if line.startswith("#") or "\t" not in line:
            break
        names.append(line.split("\t")[0])
    return sorted(names)


class CountGlobalsTest(unittest.TestCase):
    def test_each_kind_is_counted_where_it_belongs(self):
        with tempfile.TemporaryDirectory() as root:
            build = pathlib.Path(root)
            for folder, text in (("support", SOURCE), ("tests/support", TEST_SOURCE)):
                objects = build / folder / "CMakeFiles" / "target.dir"
                objects.mkdir(parents=True)
                source = objects / "planted.cpp"
                source.write_text(text)
                subprocess.run(["g++", *FLAGS, str(source), "-o", str(objects / "planted.cpp.o")],
                               check=True)
            result = subprocess.run([sys.executable, str(COUNT), str(build), "--list"],
                                    capture_output=True, text=True, check=True)
            output = result.stdout
            self.assertEqual(listed(output, "namespace scope"),
                             ["(anonymous namespace)::counter", "depth", "kBuiltName", "parts::enabled"])
            self.assertEqual(listed(output, "static data members of classes"),
                             ["Registry<int>::s_current", "Shape::s_made"])
            self.assertEqual(listed(output, "function-local statics"), ["Cache()::cache", "Named[abi:cxx11]()::name"])
            self.assertIn("mutable namespace-scope variables: 4", output)

    def test_a_figure_above_its_bound_fails(self):
        with tempfile.TemporaryDirectory() as root:
            objects = pathlib.Path(root) / "support" / "CMakeFiles" / "target.dir"
            objects.mkdir(parents=True)
            source = objects / "planted.cpp"
            source.write_text(SOURCE)
            subprocess.run(["g++", *FLAGS, str(source), "-o", str(objects / "planted.cpp.o")], check=True)
            within = subprocess.run([sys.executable, str(COUNT), root, "--max-namespace", "4", "--max-local", "2"],
                                    capture_output=True, text=True)
            above = subprocess.run([sys.executable, str(COUNT), root, "--max-namespace", "3"],
                                   capture_output=True, text=True)
            self.assertEqual(within.returncode, 0, within.stderr)
            self.assertNotEqual(above.returncode, 0)


if __name__ == "__main__":
    unittest.main()
