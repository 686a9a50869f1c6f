#!/usr/bin/env python3
"""Generates the typed catalogue (gen/translations.hpp and .cpp) from the
English table.

Table format (nested JSON object, key order is catalogue order):
  "segment": "text"                               plain text
  "segment": {"$kind": "composed", "text": "... @{other.key} ..."}
  "segment": {"$kind": "param", "params": {"name": "text"|"int"}, "text": "... ${name} ..."}
  "segment": {"$kind": "plural", "param": "n", "forms": {"zero": "", "one": "${n} day", "other": "${n} days"}}
  "segment": {"$kind": "rich", "spans": ["fixed text", {"link": "builder", "text": "shown text"}]}
  "segment": {...}                                a namespace

Naming: a namespace `pages.settings.general` becomes the class
`TranslationsPagesSettingsGeneralEn`; each segment becomes a const method of
the same name. A segment that is a C++ reserved word gets a trailing
underscore (`delete_`), and the empty last segment of a key ending in a dot
becomes `empty_`.
"""

import argparse
import json
import re
import sys
from pathlib import Path

RESERVED = {
    "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break", "case",
    "catch", "char", "char8_t", "char16_t", "char32_t", "class", "compl", "concept", "const", "consteval",
    "constexpr", "constinit", "const_cast", "continue", "co_await", "co_return", "co_yield", "decltype",
    "default", "delete", "do", "double", "dynamic_cast", "else", "enum", "explicit", "export", "extern",
    "false", "float", "for", "friend", "goto", "if", "inline", "int", "long", "mutable", "namespace", "new",
    "noexcept", "not", "not_eq", "nullptr", "operator", "or", "or_eq", "private", "protected", "public",
    "register", "reinterpret_cast", "requires", "return", "short", "signed", "sizeof", "static",
    "static_assert", "static_cast", "struct", "switch", "template", "this", "thread_local", "throw", "true",
    "try", "typedef", "typeid", "typename", "union", "unsigned", "using", "virtual", "void", "volatile",
    "wchar_t", "while", "xor", "xor_eq",
    # identifiers with a special meaning in some places
    "import", "module", "final", "override",
}
IDENTIFIER = re.compile(r"^[A-Za-z][A-Za-z0-9_]*$")
PLACEHOLDER = re.compile(r"([$@])\{([^}]*)\}")
PLURAL_FORMS = ("zero", "one", "two", "few", "many", "other")
PARAM_TYPES = {"text": "const QString&", "int": "int"}


class TableError(Exception):
    pass


def method_name(segment, where):
    if segment == "":
        return "empty_"
    if not IDENTIFIER.match(segment):
        raise TableError(f"{where}: segment '{segment}' is not usable as a name")
    return segment + "_" if segment in RESERVED else segment


def upper_first(segment):
    return segment[:1].upper() + segment[1:]


class Leaf:
    def __init__(self, key, segment, index, value):
        self.key = key
        self.segment = segment
        self.index = index
        self.value = value
        self.kind = "text" if isinstance(value, str) else value.get("$kind")


class Namespace:
    def __init__(self, path):
        self.path = path
        self.members = []  # Leaf or Namespace, in order

    @property
    def class_name(self):
        return "Translations" + "".join(upper_first(s) for s in self.path) + ("En" if self.path else "")

    @property
    def key(self):
        return ".".join(self.path)


def read_tree(data):
    leaves = []

    def walk(node, path):
        ns = Namespace(path)
        for segment, value in node.items():
            key = ".".join(path + [segment])
            if "." in segment:
                raise TableError(f"{key}: a segment holds no dot")
            if isinstance(value, dict) and "$kind" not in value:
                if segment == "" or not value:
                    raise TableError(f"{key}: a namespace needs a name and keys")
                ns.members.append(walk(value, path + [segment]))
            elif isinstance(value, (str, dict)):
                leaf = Leaf(key, segment, len(leaves), value)
                check_leaf(leaf)
                leaves.append(leaf)
                ns.members.append(leaf)
            else:
                raise TableError(f"{key}: a value is a text or an object")
        return ns

    root = walk(data, [])
    check_references(leaves)
    return root, leaves


def leaf_texts(leaf):
    v = leaf.value
    if leaf.kind in ("composed", "param"):
        return [v["text"]]
    if leaf.kind == "plural":
        return list(v["forms"].values())
    if leaf.kind == "rich":
        return [s if isinstance(s, str) else s["text"] for s in v["spans"]]
    return []


def check_references(leaves):
    """Only plain texts may be referenced, so references never loop."""
    kinds = {leaf.key: leaf.kind for leaf in leaves}
    for leaf in leaves:
        for text in leaf_texts(leaf):
            for sigil, name in PLACEHOLDER.findall(text):
                if sigil == "@" and kinds.get(name) != "text":
                    raise TableError(f"{leaf.key}: '{name}' is not a plain text of the table")


def check_template(key, text, params):
    for sigil, name in PLACEHOLDER.findall(text):
        if sigil == "$" and name not in params:
            raise TableError(f"{key}: unknown parameter '{name}'")


def check_leaf(leaf):
    v, key = leaf.value, leaf.key
    if leaf.kind == "text":
        return
    if leaf.kind == "composed":
        check_template(key, v["text"], ())
    elif leaf.kind == "param":
        params = v.get("params") or {}
        if not params:
            raise TableError(f"{key}: a parameterised text needs its parameters")
        for name, type_ in params.items():
            method_name(name, key)
            if name in RESERVED or type_ not in PARAM_TYPES:
                raise TableError(f"{key}: bad parameter '{name}': '{type_}'")
        check_template(key, v["text"], params)
    elif leaf.kind == "plural":
        param = v.get("param", "n")
        forms = v.get("forms") or {}
        if not forms or any(f not in PLURAL_FORMS for f in forms):
            raise TableError(f"{key}: bad plural forms")
        for text in forms.values():
            check_template(key, text, (param,))
    elif leaf.kind == "rich":
        links = [s["link"] for s in v["spans"] if isinstance(s, dict)]
        if len(set(links)) != len(links):
            raise TableError(f"{key}: each link needs its own builder")
        for link in links:
            method_name(link, key)
    else:
        raise TableError(f"{key}: unknown kind '{leaf.kind}'")


def cpp_string(text):
    out = []
    for ch in text:
        if ch == "\\":
            out.append("\\\\")
        elif ch == '"':
            out.append('\\"')
        elif ch == "\n":
            out.append("\\n")
        elif ord(ch) < 0x20:
            out.append(f"\\x{ord(ch):02x}")
        else:
            out.append(ch)
    return "u\"" + "".join(out) + "\""


def english_comment(leaf):
    if leaf.kind == "text":
        text = leaf.value
    elif leaf.kind in ("composed", "param"):
        text = leaf.value["text"]
    elif leaf.kind == "plural":
        text = leaf.value["forms"].get("other", "")
    else:
        text = "".join(s if isinstance(s, str) else "[" + s["text"] + "]" for s in leaf.value["spans"])
    text = text.replace("\n", "\\n")
    if len(text) > 70:
        text = text[:67] + "..."
    return f'{leaf.key}: "{text}"'


def arguments(leaf):
    """The typed method's parameters as (C++ type, name)."""
    if leaf.kind == "param":
        return [(PARAM_TYPES[t], p) for p, t in leaf.value["params"].items()]
    if leaf.kind == "plural":
        return [("double", leaf.value.get("param", "n"))]
    if leaf.kind == "rich":
        return [("const SpanBuilder&", s["link"]) for s in leaf.value["spans"] if isinstance(s, dict)]
    return []


def signature(leaf, with_virtual):
    name = method_name(leaf.segment, leaf.key)
    prefix = "virtual " if with_virtual else ""
    result = "TextSpan" if leaf.kind == "rich" else "QString"
    args = ", ".join(f"{t} {n}" for t, n in arguments(leaf))
    return f"{prefix}{result} {name}({args}) const"


def body(leaf):
    i = leaf.index
    names = [n for _, n in arguments(leaf)]
    pairs = ", ".join(f"{{QStringLiteral(\"{n}\"), {n}}}" for n in names)
    if leaf.kind == "param":
        return f"return m_root.entryText({i}, TextArgs{{{pairs}}});"
    if leaf.kind == "plural":
        return f"return m_root.entryPlural({i}, {names[0]});"
    if leaf.kind == "rich":
        return f"return m_root.entryRich({i}, SpanBuilders{{{pairs}}});"
    return f"return m_root.entryText({i});"


def all_namespaces(ns):
    """Children before parents, so every class is complete where it is used."""
    for m in ns.members:
        if isinstance(m, Namespace):
            yield from all_namespaces(m)
    yield ns


def check_names(namespaces):
    seen_classes = {}
    for ns in namespaces:
        if ns.class_name in seen_classes:
            raise TableError(f"{ns.key} and {seen_classes[ns.class_name]} share a class name")
        seen_classes[ns.class_name] = ns.key
        names = set()
        for m in ns.members:
            if isinstance(m, Namespace):
                own = [method_name(m.path[-1], m.key), "make" + upper_first(m.path[-1])]
            else:
                own = [method_name(m.segment, m.key)]
            for n in own:
                if n in names or n.startswith("m_"):
                    raise TableError(f"{ns.key or '(root)'}: two members named '{n}'")
                names.add(n)


def generate_header(root, namespaces):
    out = [
        "// Generated from assets/locales/en.json by app/gen/generate_translations.py; do not edit.",
        "//",
        "// Typed access follows the key path, one const method per segment:",
        "// t.pages().settings().general().locale(). A segment that is a C++ reserved",
        "// word gets a trailing underscore (delete_(), import_(), auto_()), and the",
        "// empty last segment of \"pages.settings.routing.routeRule.rule.protocol.\" is",
        "// empty_(). Parameterised texts take their parameters, plural texts a count,",
        "// rich texts one span builder per link.",
        "#pragma once",
        "",
        '#include "core/localization/catalogue_root.hpp"',
        '#include "core/localization/catalogue_slot.hpp"',
        "",
        "#include <QString>",
        "",
        "#include <memory>",
        "",
        "namespace quillon {",
        "",
        "class Translations;",
        "",
    ]
    for ns in namespaces:
        if not ns.path:
            continue
        cls = ns.class_name
        out += [
            f"// {ns.key}",
            f"class {cls} {{",
            "public:",
            f"    explicit {cls}(const Translations& root);",
            f"    virtual ~{cls}();",
            f"    {cls}(const {cls}&) = delete;",
            f"    {cls}& operator=(const {cls}&) = delete;",
            "",
        ]
        out += member_declarations(ns)
        out += protected_part(ns, "const Translations& m_root;")
        out += ["};", ""]

    friends = [f"    friend class {ns.class_name};" for ns in namespaces if ns.path]
    out += [
        "// The English catalogue, and the base of every locale's catalogue. Each",
        "// namespace is created on first access and kept; every member is virtual so",
        "// a locale can replace what it translates.",
        "class Translations : public CatalogueRoot {",
        "public:",
        "    Translations();",
        "    ~Translations() override;",
        "",
        "    // The English table, read once and shared by every catalogue.",
        "    static std::shared_ptr<const CatalogueTable> englishTable();",
        "",
    ]
    out += member_declarations(root)
    out += protected_part(
        root,
        None,
        extra_protected=[
            "    // A locale's catalogue over its own table; English fills the gaps.",
            "    Translations(AppLocale locale, std::shared_ptr<const CatalogueTable> own);",
            "    // The current text of a plain or composed key by its English index, through typed access.",
            "    QString textAt(int index) const override;",
            "",
        ],
    )
    out += ["", "private:"] + friends + ["};", "", "}  // namespace quillon", ""]
    return "\n".join(out)


def member_declarations(ns):
    out = []
    for m in ns.members:
        if isinstance(m, Namespace):
            out.append(f"    virtual const {m.class_name}& {method_name(m.path[-1], m.key)}() const;")
        else:
            out.append(f"    // {english_comment(m)}")
            out.append(f"    {signature(m, True)};")
    return out


def protected_part(ns, root_member, extra_protected=()):
    children = [m for m in ns.members if isinstance(m, Namespace)]
    out = ["", "protected:"]
    out += list(extra_protected)
    for c in children:
        out.append(f"    virtual std::unique_ptr<const {c.class_name}> make{upper_first(c.path[-1])}() const;")
    if root_member:
        out.append(f"    {root_member}")
    if children:
        out += ["", "private:"]
        for c in children:
            out.append(f"    CatalogueSlot<{c.class_name}> m_{method_name(c.path[-1], c.key)};")
    return out


def root_expr(ns):
    return "*this" if not ns.path else "m_root"


def generate_source(root, namespaces, leaves, english_json):
    delimiter = "quillon_table"
    if f"){delimiter}\"" in english_json:
        raise TableError("the table text holds the literal's delimiter")
    out = [
        "// Generated from assets/locales/en.json by app/gen/generate_translations.py; do not edit.",
        '#include "gen/translations.hpp"',
        "",
        "namespace quillon {",
        "",
        "namespace {",
        "",
        f"constexpr char kEnglishTable[] = R\"{delimiter}({english_json}){delimiter}\";",
        f"constexpr size_t kKeyCount = {len(leaves)};",
        "",
        "}  // namespace",
        "",
    ]
    for ns in namespaces:
        cls = ns.class_name
        if ns.path:
            out += [
                f"{cls}::{cls}(const Translations& root) : m_root(root) {{}}",
                f"{cls}::~{cls}() = default;",
                "",
            ]
        for m in ns.members:
            if isinstance(m, Namespace):
                name = method_name(m.path[-1], m.key)
                make = "make" + upper_first(m.path[-1])
                out += [
                    f"const {m.class_name}& {cls}::{name}() const {{",
                    f"    return m_{name}.get([this] {{ return {make}(); }});",
                    "}",
                    f"std::unique_ptr<const {m.class_name}> {cls}::{make}() const {{",
                    f"    return std::make_unique<const {m.class_name}>({root_expr(ns)});",
                    "}",
                ]
            else:
                sig = signature(m, False).replace(f" {method_name(m.segment, m.key)}(",
                                                  f" {cls}::{method_name(m.segment, m.key)}(", 1)
                out += [f"{sig} {{ {body(m)} }}"]
        out.append("")

    out += [
        "Translations::Translations() : Translations(AppLocale::en, englishTable()) {}",
        "",
        "Translations::Translations(AppLocale locale, std::shared_ptr<const CatalogueTable> own)",
        "    : CatalogueRoot(locale, englishTable(), std::move(own)) {}",
        "",
        "Translations::~Translations() = default;",
        "",
        "std::shared_ptr<const CatalogueTable> Translations::englishTable() {",
        "    static const auto table = [] {",
        "        auto parsed = CatalogueTable::parse(QByteArray::fromRawData(kEnglishTable, sizeof(kEnglishTable) - 1),",
        "                                            QStringLiteral(\"en\"), nullptr);",
        "        if (parsed->entries().size() != kKeyCount) throw CatalogueError(\"English table out of step\");",
        "        return parsed;",
        "    }();",
        "    return table;",
        "}",
        "",
        "QString Translations::textAt(int index) const {",
        "    switch (index) {",
    ]
    for leaf in leaves:
        if leaf.kind not in ("text", "composed"):
            continue
        path = leaf.key.split(".")
        chain = "".join(f"{method_name(s, leaf.key)}()." for s in path[:-1])
        out.append(f"        case {leaf.index}: return {chain}{method_name(path[-1], leaf.key)}();")
    out += [
        "        default: return entryText(index);",
        "    }",
        "}",
        "",
        "}  // namespace quillon",
        "",
    ]
    return "\n".join(out)


def write_if_changed(path, text):
    path = Path(path)
    if path.exists() and path.read_text(encoding="utf-8") == text:
        return
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(text, encoding="utf-8")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--input", required=True)
    parser.add_argument("--output-dir", required=True)
    args = parser.parse_args()
    text = Path(args.input).read_text(encoding="utf-8")
    try:
        data = json.loads(text)
        if not isinstance(data, dict):
            raise TableError("the table is a JSON object")
        root, leaves = read_tree(data)
        namespaces = list(all_namespaces(root))
        check_names(namespaces)
        header = generate_header(root, namespaces)
        source = generate_source(root, namespaces, leaves, text)
    except (TableError, ValueError, KeyError, TypeError) as e:
        print(f"{args.input}: {e}", file=sys.stderr)
        return 1
    write_if_changed(Path(args.output_dir) / "translations.hpp", header)
    write_if_changed(Path(args.output_dir) / "translations.cpp", source)
    return 0


if __name__ == "__main__":
    sys.exit(main())
