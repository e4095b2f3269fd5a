#!/usr/bin/env python3
"""Splits the C++ sources of one target into unity groups that compile together.

    unity_groups.py SIZE FILE...
    unity_groups.py --targets REQUESTS       (the groups of every target at once)
    unity_groups.py --names FILE...        (what each file is seen to define)
    unity_groups.py --check GROUPS_FILE REGROUP_STAMP OK_STAMP

Prints one line per source, "GROUP<TAB>FILE", in the order the files are to appear in their
unity source (files without a group compile alone; their GROUP is "-").

Files of one unity source share one translation unit, so their internal names meet: two
helpers of the same name in anonymous namespaces (or static, or const at namespace scope),
two fixtures or matchers of the same name, the same macro defined twice. Each file is read
for the names it defines at namespace scope and the groups are filled first-fit in file
order, never putting two files that define the same name together. The reading is a rough
one and errs towards seeing a name: a name seen in error only splits a group.

A using-declaration counts as an alias of its name. A using-directive (other than the literal-operator namespaces of std) reaches every file
after it in the unity source: a file that has one only joins a group of files without one
or with the same ones, and comes after them. A file that defines a macro before its first
#include needs that macro in the headers it includes: it comes first in its group, one of
its kind a group. In a static library that a shared library links, groups keep to one folder
and a file that calls the static regular-expression library stays alone (see STATIC_REGEX).
"""

import os
import re
import sys

HARMLESS_DIRECTIVES = re.compile(r"^(::)?std(::(literals|chrono_literals|string_literals|"
                                 r"string_view_literals|complex_literals|chrono))*$")
# Macro invocations at namespace scope whose first argument names a class.
NAMING_MACROS = re.compile(r"^(MATCHER(_P\d*)?|ACTION(_P\d*)?|ACTION_TEMPLATE|"
                           r"POLYMORPHIC_MATCHER(_P\d*)?)$")
MACRO_NAME = re.compile(r"^[A-Z][A-Z0-9_]*$")
KEYWORDS = {
    "const", "constexpr", "constinit", "consteval", "static", "inline", "extern", "volatile",
    "thread_local", "mutable", "unsigned", "signed", "long", "short", "int", "char", "bool",
    "float", "double", "void", "auto", "typename", "template", "virtual", "explicit",
    "noexcept", "override", "final", "decltype", "operator", "return", "new", "delete",
    "struct", "class", "union", "enum", "namespace", "using", "typedef", "friend", "this",
    "true", "false", "nullptr", "sizeof", "alignas", "alignof", "requires", "concept",
}

TOKEN = re.compile(r"""
    (?P<id>[A-Za-z_]\w*)
  | (?P<num>\.?\d[\w.']*)
  | (?P<punct>""|''|::|->|\.\.\.|<<=|>>=|<=>|&&|\|\||[-+*/%^&|!=<>]=|<<|>>|\+\+|--|\S)
""", re.VERBOSE)


def strip(text):
    """The code without comments, literals' contents and preprocessor lines; and the macros
    the file defines, and whether one is defined before the first #include."""
    out = []
    macros = set()
    define_first = False
    seen_include = False
    i = 0
    n = len(text)
    at_line_start = True
    while i < n:
        c = text[i]
        if at_line_start:
            j = i
            while j < n and text[j] in " \t":
                j += 1
            if j < n and text[j] == "#":
                # A preprocessor line, with its continuations.
                end = j
                while True:
                    end = text.find("\n", end)
                    if end < 0:
                        end = n
                        break
                    if text[end - 1] == "\\":
                        end += 1
                        continue
                    break
                line = re.sub(r"/\*.*?\*/|//.*", "", text[j + 1:end].replace("\\\n", " "))
                words = line.split()
                if words:
                    if words[0] in ("include", "import"):
                        seen_include = True
                    elif words[0] == "define" and len(words) > 1:
                        name = re.match(r"[A-Za-z_]\w*", words[1])
                        if name:
                            macros.add(name.group(0))
                            if not seen_include:
                                define_first = True
                out.append("\n")
                i = end
                continue
        at_line_start = False
        if c == "\n":
            at_line_start = True
            out.append(c)
            i += 1
        elif text.startswith("//", i):
            end = text.find("\n", i)
            i = n if end < 0 else end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            i = n if end < 0 else end + 2
            out.append(" ")
        elif c == '"' or c == "'":
            word = re.search(r"[\w']*$", text[max(0, i - 32):i]).group(0)
            if c == "'" and word[:1].isdigit():
                # A digit separator (1'000).
                out.append(c)
                i += 1
                continue
            if c == '"' and word in ("R", "u8R", "uR", "UR", "LR"):
                paren = text.find("(", i)
                delimiter = text[i + 1:paren]
                end = text.find(")" + delimiter + '"', paren)
                i = n if end < 0 else end + len(delimiter) + 2
                out.append(' "" ')
                continue
            j = i + 1
            while j < n and text[j] != c:
                if text[j] == "\\":
                    j += 1
                elif text[j] == "\n":
                    break
                j += 1
            out.append(" " + c + c + " ")
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out), macros, define_first


def tokens(code):
    result = []
    for match in TOKEN.finditer(code):
        result.append(match.group(0))
    return result


def skip_balanced(toks, i, open_, close):
    """Index after the token that closes toks[i] (an opening token)."""
    depth = 0
    while i < len(toks):
        if toks[i] == open_:
            depth += 1
        elif toks[i] == close:
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    return i


def skip_template_head(toks, i):
    """Index after "template <...>" starting at toks[i] == "template"."""
    i += 1
    if i >= len(toks) or toks[i] != "<":
        return i
    depth = 0
    while i < len(toks):
        t = toks[i]
        if t == "<":
            depth += 1
        elif t == ">":
            depth -= 1
        elif t == ">>":
            depth -= 2
        elif t in ("(", "[", "{"):
            i = skip_balanced(toks, i, t, {"(": ")", "[": "]", "{": "}"}[t]) - 1
        i += 1
        if depth <= 0:
            return i
    return i


def last_name(statement):
    """The last unqualified identifier of a declarator (skips array bounds, attributes)."""
    depth = 0
    for k in range(len(statement) - 1, -1, -1):
        t = statement[k]
        if t in ("]", ")", ">"):
            depth += 1
        elif t == ">>":
            depth += 2
        elif t in ("[", "(", "<"):
            # (a bracket whose contents were dropped opens nothing here)
            depth = max(0, depth - 1)
        elif depth == 0 and re.match(r"^[A-Za-z_]\w*$", t) and t not in KEYWORDS:
            if k > 0 and statement[k - 1] == "::":
                return None
            return t
    return None


def scan(text):
    """(names defined at namespace scope, using-directives, defines a macro first)."""
    code, macros, define_first = strip(text)
    toks = tokens(code)
    # A macro reaches every later file of the unity source, whatever it names there.
    names = set(macros)
    directives = set()
    aliases = {}
    # Each entry: the named-namespace path part it adds ("" for anonymous, inline or
    # linkage blocks).
    scopes = []

    def key(name):
        path = "::".join(p for p in scopes if p)
        return (path + "::" if path else "") + name

    i = 0
    n = len(toks)
    while i < n:
        t = toks[i]
        if t == "}":
            if scopes:
                scopes.pop()
            i += 1
            continue
        if t == ";":
            i += 1
            continue
        # namespace X { / namespace X::Y { / namespace { / inline namespace X {
        if t == "inline" and i + 1 < n and toks[i + 1] == "namespace":
            i += 1
            t = "namespace"
        if t == "namespace":
            j = i + 1
            parts = []
            while j < n and toks[j] not in ("{", "=", ";"):
                if toks[j] != "::" and toks[j] != "inline":
                    parts.append(toks[j])
                j += 1
            if j < n and toks[j] == "=":
                if parts:
                    target = []
                    k = j + 1
                    while k < n and toks[k] != ";":
                        target.append(toks[k])
                        k += 1
                    aliases[key(parts[-1])] = "namespace " + "".join(target)
                while j < n and toks[j] != ";":
                    j += 1
                i = j + 1
                continue
            if j < n and toks[j] == "{":
                # One scope entry closes the whole "namespace A::B {".
                scopes.append("::".join(parts))
                i = j + 1
                continue
            i = j + 1
            continue
        if t == "extern" and toks[i + 1:i + 3] == ['""', "{"]:
            scopes.append("")
            i += 3
            continue

        # One declaration or definition: up to ";" or a body "{...}".
        statement = []
        depth = 0
        body = False
        while i < n:
            t = toks[i]
            if t in ("(", "["):
                depth += 1
            elif t in (")", "]"):
                depth -= 1
                if (depth == 0 and t == ")" and len(statement) > 1 and statement[1] == "("
                        and MACRO_NAME.match(statement[0]) and i + 1 < n
                        and re.match(r"^[A-Za-z_]\w*$", toks[i + 1])
                        and toks[i + 1] not in ("const", "noexcept", "override", "final")):
                    # "MACRO(...)" without a ";" before the next declaration.
                    statement.append(t)
                    i += 1
                    break
            elif t == "namespace" and depth == 0 and statement and statement != ["using"]:
                break
            elif t == "template" and depth == 0 and (not statement or statement[-1] in (">", ";")):
                i = skip_template_head(toks, i)
                statement.append("template")
                continue
            elif t == "{" and depth == 0:
                body = True
                break
            elif t == "{":
                i = skip_balanced(toks, i, "{", "}")
                statement.append("{}")
                continue
            elif t == ";" and depth == 0:
                break
            elif t == "}" and depth <= 0:
                break
            statement.append(t)
            i += 1
        head = [s for s in statement if s != "template"]
        if not head:
            if body:
                i = skip_balanced(toks, i, "{", "}")
            continue
        top = []  # tokens at parenthesis depth 0
        d = 0
        for s in head:
            if s in ("(", "["):
                if d == 0:
                    top.append(s)
                d += 1
            elif s in (")", "]"):
                d -= 1
            elif d == 0:
                top.append(s)
        name = None
        kind = next((k for k, s in enumerate(top) if s in ("class", "struct", "union", "enum")), None)
        if head[0] == "using":
            if len(head) > 1 and head[1] == "namespace":
                directive = "".join(head[2:])
                if not HARMLESS_DIRECTIVES.match(directive):
                    directives.add(directive)
            elif "=" in head and len(head) > 1:
                # The same alias of the same type twice is allowed.
                aliases[key(head[1])] = "".join(head[head.index("=") + 1:])
            elif len(head) > 1 and head[-1] not in KEYWORDS:
                # "using a::b;" brings b in: the same declaration twice is allowed, b from
                # elsewhere is a clash.
                aliases[key(head[-1])] = "using " + "".join(head[1:])
        elif head[0] == "typedef":
            name = last_name(head)
        elif head[0] in ("static_assert", "extern", "friend", "asm"):
            pass
        elif kind is not None and "(" not in top and "=" not in top[:kind]:
            k = head.index(top[kind]) + 1
            if k < len(head) and head[k] in ("class", "struct"):
                k += 1
            while k < len(head) and head[k] in ("alignas", "__attribute__", "[", "{}"):
                k += 1
            rest = head[k + 1:]
            if k < len(head) and re.match(r"^[A-Za-z_]\w*$", head[k]) and head[k] not in KEYWORDS:
                if body or (rest and rest[0] in (":", "<")):
                    # A definition or specialisation (a forward declaration names nothing).
                    name = head[k]
                elif rest:
                    # "struct X y;": a variable of an elaborated type.
                    name = last_name(head)
        else:
            paren = top.index("(") if "(" in top else None
            equals = top.index("=") if "=" in top else None
            if equals is not None and (paren is None or equals < paren):
                name = last_name(top[:equals])
            elif paren is not None:
                before = top[:paren]
                if before and MACRO_NAME.match(before[-1]):
                    if NAMING_MACROS.match(before[-1]):
                        # MATCHER(Name, ...): the class it defines.
                        p = head.index("(")
                        if p + 1 < len(head):
                            name = head[p + 1]
                elif "operator" in before:
                    op = before.index("operator")
                    if op == 0 or before[op - 1] != "::":
                        name = "operator" + "".join(before[op + 1:])
                elif before and before[-1] != "::":
                    # A function, its prototype, or "Type name(args);", a variable;
                    # "Class::member(...)" defines a member declared elsewhere.
                    name = last_name(before)
            elif len(top) > 1:
                name = last_name(top)
        if name:
            names.add(key(name))
        if body:
            i = skip_balanced(toks, i, "{", "}")
            function = "(" in top and not ("=" in top and top.index("=") < top.index("("))
            if not function:
                # "struct {...} x;" or "x = {...};": the rest up to the ";".
                while i < n and toks[i] not in (";", "}", "{"):
                    i += 1
        else:
            i += 1 if i < n and toks[i] == ";" else 0
    # Names and aliases: a name meets any other use of it, an alias only another alias of the
    # same name to something else.
    defined = {name: None for name in names}
    for name, target in aliases.items():
        defined.setdefault(name, target)
    return defined, directives, define_first


def clash(a, b):
    """Whether two {name: alias target or None} maps define a name differently."""
    if len(a) > len(b):
        a, b = b, a
    return any(name in b and (target is None or b[name] != target) for name, target in a.items())


def global_alias(names):
    """A using-declaration or alias at the top of the file (or in an anonymous namespace)."""
    return next((name for name, target in names.items() if target is not None and "::" not in name),
                None)


def groups(files, size, read=None, component=False):
    """The lines of a target's files; component: the target is linked into a shared library."""
    infos = [(read or read_info)(path) for path in files]

    bins = []  # [names, directives or None, has_define_first, [file indexes], global alias]
    assignment = {}
    for index, info in enumerate(infos):
        if info is None:
            continue
        names, directives, define_first, regex = info
        if regex and component:
            # A caller of the static regular-expression library, linked only where needed.
            continue
        if "main" in names:
            # A library's main() links only into programs without their own: grouped, it
            # would come with its neighbours into every program that needs one of them.
            continue
        alias = global_alias(names)
        for number, b in enumerate(bins):
            if len(b[3]) >= size or clash(b[0], names):
                continue
            if component and os.path.dirname(files[b[3][0]]) != os.path.dirname(files[index]):
                # A shared library's static libraries group by folder (see STATIC_REGEX).
                continue
            if directives and b[1] is not None and b[1] != directives:
                continue
            # A name brought to the top by a using-declaration or alias meets the names of a
            # using-directive in the files after it: "Status" and "using namespace x" where
            # x::Status exists are ambiguous.
            if (directives and b[4]) or (alias and b[1] is not None):
                continue
            if define_first and b[2]:
                continue
            for name, target in names.items():
                if b[0].get(name, "") is not None:
                    b[0][name] = target
            if directives:
                b[1] = directives
            b[2] = b[2] or define_first
            b[4] = b[4] or alias
            b[3].append(index)
            assignment[index] = number
            break
        else:
            bins.append([dict(names), directives or None, define_first, [index], alias])
            assignment[index] = len(bins) - 1

    lines = []
    for number, b in enumerate(bins):
        if len(b[3]) < 2:
            continue
        # First the file that defines a macro before its includes, then the files without a
        # using-directive, then those with one.
        members = sorted(b[3], key=lambda k: (not infos[k][2], bool(infos[k][1]), k))
        for k in members:
            lines.append(f"u{number + 1}\t{files[k]}")
    grouped = {line.split("\t", 1)[1] for line in lines}
    for path in files:
        if path not in grouped:
            lines.append(f"-\t{path}")
    return lines


# The regular-expression library is linked as a static archive that is not position
# independent, so no shared library may link a file that calls it. Linked file by file, a
# shared library takes only the files it needs; a group object is linked whole, with every
# file its members call. In a static library that a shared library links, a file that names
# the library (or includes a header beside it that does) therefore compiles alone, and the
# groups keep to one folder, so that a group the shared library needs does not bring in
# the code of other folders, whose calls reach the library's callers.
STATIC_REGEX = re.compile(r"boost/regex|boost::\w*(regex|match)")
LOCAL_INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*"([^"]+)"', re.MULTILINE)


def names_regex(path, text):
    """Whether the file, or a header it includes from its own folder, names the library."""
    if STATIC_REGEX.search(text):
        return True
    folder = os.path.dirname(path)
    for header in LOCAL_INCLUDE.findall(text):
        try:
            with open(os.path.join(folder, header), encoding="utf-8", errors="replace") as f:
                if STATIC_REGEX.search(f.read()):
                    return True
        except OSError:
            continue
    return False


def read_info(path):
    """(names, using-directives, defines a macro first, uses the regular-expression library)."""
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
    except OSError:
        return None
    return scan(text) + (names_regex(path, text),)


def check(groups_file, component=False):
    """The problems of the groups written in GROUPS_FILE ("GROUP<TAB>FILE" lines) with the
    files as they are now: names defined twice in a group, a using-directive before a file
    without one or with others, a macro defined before the includes in any but the first,
    a file that names the regular-expression library in a grouped target that a shared
    library links (component)."""
    members = {}
    with open(groups_file, encoding="utf-8") as f:
        for line in f:
            group, _, path = line.rstrip("\n").partition("\t")
            if group != "-" and path:
                members.setdefault(group, []).append(path)
    problems = []
    for group, paths in members.items():
        seen = {}
        seen_from = {}
        directives = None
        alias_from = None
        for position, path in enumerate(paths):
            info = read_info(path)
            if info is None:
                continue
            names, file_directives, define_first, regex = info
            if regex and component:
                problems.append(f"{path} names the regular-expression library, which a shared "
                                "library cannot link from a group")
            for name, target in names.items():
                if name in seen and (target is None or seen[name] != target):
                    problems.append(f"{path} and {seen_from[name]} both define {name}")
                elif name not in seen:
                    seen[name] = target
                    seen_from[name] = path
            if directives is not None and file_directives != directives:
                problems.append(f"{path} follows a file with using namespace {sorted(directives)[0]}")
            if file_directives and alias_from:
                problems.append(f"{path} has a using-directive after {alias_from[0]} declares "
                                f"{alias_from[1]}")
            alias = global_alias(names)
            if alias and directives is not None:
                problems.append(f"{path} declares {alias} in a group with using-directives")
            if alias and not alias_from:
                alias_from = (path, alias)
            if file_directives:
                directives = file_directives
            if define_first and position > 0:
                problems.append(f"{path} defines a macro before its includes")
    return problems


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    if sys.argv[1] == "--check":
        # --check GROUPS_FILE REGROUP_STAMP OK_STAMP [--component]: with a problem, touches
        # REGROUP_STAMP (which the build system depends on, so the next build makes the
        # groups again) and fails; else touches OK_STAMP.
        groups_file, regroup, ok = sys.argv[2:5]
        problems = check(groups_file, "--component" in sys.argv[5:])
        if problems:
            for problem in problems:
                print(f"unity groups of {groups_file}: {problem}", file=sys.stderr)
            print("unity groups: an edit made these files clash in their unity source; the next "
                  "build makes the groups again", file=sys.stderr)
            with open(regroup, "a", encoding="utf-8"):
                pass
            os.utime(regroup)
            sys.exit(1)
        with open(ok, "a", encoding="utf-8"):
            pass
        os.utime(ok)
        return
    if sys.argv[1] == "--targets":
        # --targets REQUESTS: each line "TARGET<TAB>SIZE<TAB>COMPONENT<TAB>FILE" (COMPONENT 1
        # when a shared library links the target), a target's files in order; prints
        # "TARGET<TAB>GROUP<TAB>FILE" for each. A file of several targets is read once.
        targets = {}
        with open(sys.argv[2], encoding="utf-8") as f:
            for line in f:
                target, size, component, path = line.rstrip("\n").split("\t", 3)
                targets.setdefault(target, (int(size), component == "1", []))[2].append(path)
        cache = {}

        def cached(path):
            if path not in cache:
                cache[path] = read_info(path)
            return cache[path]

        out = []
        for target, (size, component, files) in targets.items():
            out.extend(f"{target}\t{line}" for line in groups(files, size, cached, component))
        print("\n".join(out))
        return
    if sys.argv[1] == "--names":
        for path in sys.argv[2:]:
            with open(path, encoding="utf-8", errors="replace") as f:
                names, directives, define_first = scan(f.read())
            print(path, sorted(names), sorted(directives), define_first)
        return
    size = int(sys.argv[1])
    for line in groups(sys.argv[2:], size):
        print(line)


if __name__ == "__main__":
    main()
