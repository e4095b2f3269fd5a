"""Tests of cmake/unity_groups.py: which files share a unity source and which compile alone."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import unity_groups  # noqa: E402


class UnityGroupsTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)

    def write(self, name, text):
        path = os.path.join(self.folder.name, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return path

    def grouping(self, files, size=8, component=False):
        """{file name relative to the folder: group} ("-" alone) and the files' order."""
        lines = unity_groups.groups(files, size, component=component)
        result = {}
        order = []
        for line in lines:
            group, path = line.split("\t")
            name = os.path.relpath(path, self.folder.name)
            result[name] = group
            order.append(name)
        return result, order

    def test_files_defining_the_same_internal_name_are_kept_apart(self):
        cases = [
            ("anonymous namespace", "namespace {\nint Helper(int x) { return x; }\n}\n"),
            ("static function", "static bool Helper() { return true; }\n"),
            ("namespace constant", "const int Helper = 3;\n"),
            ("fixture", "class Helper : public ::testing::Test {};\n"),
            ("matcher", "MATCHER(Helper, \"\") { return arg > 0; }\n"),
            ("macro", "#include <string>\n#define Helper 1\n"),
        ]
        for label, text in cases:
            with self.subTest(label):
                a = self.write(f"{label}/a.cpp", text)
                b = self.write(f"{label}/b.cpp", text)
                c = self.write(f"{label}/c.cpp", "int Other() { return 1; }\n")
                groups, _ = self.grouping([a, b, c])
                self.assertNotEqual(groups[f"{label}/a.cpp"], groups[f"{label}/b.cpp"])
                self.assertEqual(groups[f"{label}/a.cpp"], groups[f"{label}/c.cpp"])
                self.assertNotEqual(groups[f"{label}/a.cpp"], "-")

    def test_members_of_different_classes_and_namespaces_do_not_clash(self):
        a = self.write("a.cpp", "void A::Run() {}\nnamespace x { int Count() { return 1; } }\n")
        b = self.write("b.cpp", "void B::Run() {}\nnamespace y { int Count() { return 2; } }\n")
        groups, _ = self.grouping([a, b])
        self.assertEqual(groups["a.cpp"], groups["b.cpp"])
        self.assertNotEqual(groups["a.cpp"], "-")

    def test_a_using_directive_comes_after_the_files_without_one(self):
        first = self.write("first.cpp", "using namespace engine;\nint First() { return 1; }\n")
        second = self.write("second.cpp", "int Second() { return 2; }\n")
        groups, order = self.grouping([first, second])
        self.assertEqual(groups["first.cpp"], groups["second.cpp"])
        self.assertLess(order.index("second.cpp"), order.index("first.cpp"))

    def test_different_using_directives_never_share_a_group(self):
        a = self.write("a.cpp", "using namespace engine;\nint A() { return 1; }\n")
        b = self.write("b.cpp", "using namespace gui;\nint B() { return 2; }\n")
        same = self.write("same.cpp", "using namespace engine;\nint C() { return 3; }\n")
        groups, _ = self.grouping([a, b, same])
        self.assertNotEqual(groups["a.cpp"], groups["b.cpp"])
        self.assertEqual(groups["a.cpp"], groups["same.cpp"])

    def test_a_name_brought_to_the_top_stays_away_from_using_directives(self):
        # "using events::Status;" in one file and "using namespace bus;" (with its own
        # bus::Status) in a later one make Status ambiguous in the second file.
        alias = self.write("alias.cpp", "using events::Status;\nStatus Get() { return {}; }\n")
        directive = self.write("directive.cpp", "using namespace bus;\nint Use() { return 1; }\n")
        groups, _ = self.grouping([alias, directive])
        self.assertTrue(groups["alias.cpp"] == "-" or groups["alias.cpp"] != groups["directive.cpp"])

    def test_the_standard_literal_namespaces_are_harmless(self):
        a = self.write("a.cpp", "using namespace std::chrono_literals;\nint A() { return 1; }\n")
        b = self.write("b.cpp", "using Clock = std::chrono::steady_clock;\nint B() { return 2; }\n")
        groups, _ = self.grouping([a, b])
        self.assertEqual(groups["a.cpp"], groups["b.cpp"])

    def test_a_file_defining_main_compiles_alone(self):
        program = self.write("program.cpp", "int main(int argc, char** argv) { return 0; }\n")
        others = [self.write(f"file{k}.cpp", f"int F{k}() {{ return {k}; }}\n") for k in range(3)]
        groups, _ = self.grouping([program] + others)
        self.assertEqual(groups["program.cpp"], "-")
        self.assertEqual(len({groups[f"file{k}.cpp"] for k in range(3)} - {"-"}), 1)

    def test_group_size_is_kept(self):
        files = [self.write(f"f{k}.cpp", f"int F{k}() {{ return {k}; }}\n") for k in range(7)]
        groups, _ = self.grouping(files, size=3)
        sizes = {}
        for group in groups.values():
            sizes[group] = sizes.get(group, 0) + 1
        self.assertEqual(sorted(sizes.values()), [1, 3, 3])

    def test_a_shared_library_never_reaches_the_regex_library_through_a_group(self):
        direct = self.write("parser/direct.cpp",
                            "#include <boost/regex.hpp>\nbool Direct() { return true; }\n")
        self.write("parser/Rules.h", "#include <boost/regex.hpp>\nstruct Rules { boost::regex r; };\n")
        header = self.write("parser/header.cpp", "#include \"Rules.h\"\nint Header() { return 1; }\n")
        plain = [self.write(f"parser/plain{k}.cpp", f"int P{k}() {{ return {k}; }}\n")
                 for k in range(2)]
        other = [self.write(f"graph/other{k}.cpp", f"int O{k}() {{ return {k}; }}\n")
                 for k in range(2)]
        files = [direct, header] + plain + other

        groups, _ = self.grouping(files, component=True)
        self.assertEqual(groups["parser/direct.cpp"], "-")
        self.assertEqual(groups["parser/header.cpp"], "-")
        # The other files still group, each folder on its own.
        self.assertNotEqual(groups["parser/plain0.cpp"], "-")
        self.assertEqual(groups["parser/plain0.cpp"], groups["parser/plain1.cpp"])
        self.assertNotEqual(groups["graph/other0.cpp"], "-")
        self.assertEqual(groups["graph/other0.cpp"], groups["graph/other1.cpp"])
        self.assertNotEqual(groups["parser/plain0.cpp"], groups["graph/other0.cpp"])

        # A program's library links the archive itself: everything groups, across folders.
        groups, _ = self.grouping(files, component=False)
        self.assertEqual(len(set(groups.values())), 1)
        self.assertNotIn("-", groups.values())

    def test_check_finds_an_edit_that_makes_a_group_clash(self):
        a = self.write("a.cpp", "namespace { int Helper() { return 1; } }\n")
        b = self.write("b.cpp", "int Other() { return 2; }\n")
        c = self.write("c.cpp", "int Third() { return 3; }\n")
        groups_file = self.write("groups", "".join(
            line + "\n" for line in unity_groups.groups([a, b, c], 8, component=True)))
        self.assertEqual(unity_groups.check(groups_file, component=True), [])

        self.write("b.cpp", "namespace { int Helper() { return 2; } }\n")
        self.write("c.cpp", "#include <boost/regex.hpp>\nint Third() { return 3; }\n")
        problems = unity_groups.check(groups_file, component=True)
        self.assertEqual(len(problems), 2, problems)
        self.assertIn("Helper", problems[0])
        self.assertIn("regular-expression", problems[1])


if __name__ == "__main__":
    unittest.main()
