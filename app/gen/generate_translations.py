#!/usr/bin/env python3
"""Generates the typed catalogue (gen/translations.hpp and .cpp) from the
English table, and with --locale-input one unit per further locale
(gen/translations_<tag>.hpp and .cpp) whose classes derive from the English
ones and override what that locale's table translates.

Table format (nested JSON object, key order is catalogue order):
  "segment": "text"                               plain text
  "segment": {"$kind": "composed", "text": "... @{other.key} ..."}
  "segment": {"$kind": "param", "params": {"name": "text"|"int"}, "text": "... ${name} ..."}
  "segment": {"$kind": "plural", "param": "n", "forms": {"zero": "", "one": "${n} day", "other": "${n} days"}}
  "segment": {"$kind": "rich", "spans": ["fixed text", {"link": "builder", "text": "shown text"}]}
  "segment": {...}                                a namespace

Naming: a namespace `pages.settings.general` becomes the class
`TranslationsPagesSettingsGeneralEn` (`...Ru` in the unit of "ru", `...PtBr`
in that of "pt_BR"); each segment becomes a const method of the same name. A
segment that is a C++ reserved word gets a trailing underscore (`delete_`),
and the empty last segment of a key ending in a dot becomes `empty_`.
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
        return self.class_for("En")

    def class_for(self, suffix):
        """The root of English is plainly `Translations`; every other class ends in its locale's suffix."""
        if not self.path and suffix == "En":
            return "Translations"
        return "Translations" + "".join(upper_first(s) for s in self.path) + suffix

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


def signature(leaf, with_virtual, override=False):
    name = method_name(leaf.segment, leaf.key)
    prefix = "virtual " if with_virtual else ""
    result = "TextSpan" if leaf.kind == "rich" else "QString"
    args = ", ".join(f"{t} {n}" for t, n in arguments(leaf))
    return f"{prefix}{result} {name}({args}) const" + (" override" if override else "")


def body(leaf, root="m_root"):
    """Reads the entry by its English index through the root, which asks its own table first."""
    i = leaf.index
    names = [n for _, n in arguments(leaf)]
    pairs = ", ".join(f"{{QStringLiteral(\"{n}\"), {n}}}" for n in names)
    if leaf.kind == "param":
        return f"return {root}.entryText({i}, TextArgs{{{pairs}}});"
    if leaf.kind == "plural":
        return f"return {root}.entryPlural({i}, {names[0]});"
    if leaf.kind == "rich":
        return f"return {root}.entryRich({i}, SpanBuilders{{{pairs}}});"
    return f"return {root}.entryText({i});"


def slot_accessor(cls, child, child_class, root):
    """The accessor of a child namespace: made on first read, then the same object."""
    name = method_name(child.path[-1], child.key)
    return [
        f"const {child_class}& {cls}::{name}() const {{",
        f"    return m_{name}.get([this] {{ return std::make_unique<const {child_class}>({root}); }});",
        "}",
    ]


def method_definition(cls, leaf, text_body):
    name = method_name(leaf.segment, leaf.key)
    sig = signature(leaf, False).replace(f" {name}(", f" {cls}::{name}(", 1)
    return f"{sig} {{ {text_body} }}"


def namespace_definitions(ns, cls, constructor, child_class, root, defines=lambda leaf: True):
    """A namespace class's constructor, child accessors and the text methods it defines."""
    out = [constructor, f"{cls}::~{cls}() = default;", ""] if constructor else []
    for m in ns.members:
        if isinstance(m, Namespace):
            out += slot_accessor(cls, m, child_class(m), root)
        elif defines(m):
            out.append(method_definition(cls, m, body(m, root)))
    out.append("")
    return out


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
                own = [method_name(m.path[-1], m.key)]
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
        # The root's constructors follow the namespaces.
        constructor = f"{cls}::{cls}(const Translations& root) : m_root(root) {{}}" if ns.path else None
        out += namespace_definitions(ns, cls, constructor, lambda c: c.class_name, root_expr(ns))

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


def locale_names(tag):
    """"pt_BR" gives the class suffix "PtBr" and the AppLocale value "ptBr"."""
    parts = tag.split("_")
    if not all(IDENTIFIER.match(part) for part in parts):
        raise TableError(f"'{tag}' is not a locale tag")
    suffix = "".join(part[:1].upper() + part[1:].lower() for part in parts)
    return suffix, suffix[:1].lower() + suffix[1:]


def translated_keys(english_leaves, locale_leaves):
    """The keys the locale translates; each must be an English key of the same kind and arguments."""
    english = {leaf.key: leaf for leaf in english_leaves}
    keys = set()
    for leaf in locale_leaves:
        base = english.get(leaf.key)
        if base is None:
            raise TableError(f"{leaf.key}: not a key of the English table")
        if leaf.kind != base.kind and not (base.kind == "composed" and leaf.kind == "text"):
            raise TableError(f"{leaf.key}: a {leaf.kind} where English has a {base.kind}")
        if arguments(leaf) != arguments(base):
            raise TableError(f"{leaf.key}: the arguments differ from English")
        keys.add(leaf.key)
    return keys


def generate_locale_header(namespaces, translated, tag, suffix):
    root_class = "Translations" + suffix
    out = [
        f"// Generated from assets/locales/{tag}.json and en.json by app/gen/generate_translations.py; do not edit.",
        "//",
        f"// The catalogue of \"{tag}\": every class derives from the English class of",
        "// the same path, keeps its own children (made on first read, then the same",
        "// object) and answers the texts this locale translates from its own table;",
        "// the rest stay with the English accessors.",
        "#pragma once",
        "",
        '#include "gen/translations.hpp"',
        "",
        "namespace quillon {",
        "",
        f"class {root_class};",
        "",
    ]
    for ns in namespaces:
        cls = ns.class_for(suffix)
        children = [m for m in ns.members if isinstance(m, Namespace)]
        if ns.path:
            out += [
                f"// {ns.key}",
                f"class {cls} : public {ns.class_name} {{",
                "public:",
                f"    explicit {cls}(const {root_class}& root);",
                f"    ~{cls}() override;",
                "",
            ]
        else:
            out += [
                f"// The catalogue root of \"{tag}\", over the table that AppLocale::build loaded.",
                f"class {root_class} : public Translations {{",
                "public:",
                "    // Throws CatalogueError when the table is not loaded.",
                f"    {root_class}();",
                f"    ~{root_class}() override;",
                "",
            ]
        for m in ns.members:
            if isinstance(m, Namespace):
                out.append(f"    const {m.class_for(suffix)}& {method_name(m.path[-1], m.key)}() const override;")
            elif m.key in translated:
                out.append(f"    {signature(m, False, override=True)};")
        out += ["", "private:"]
        if ns.path:
            out.append(f"    const {root_class}& m_localeRoot;")
        else:
            out += [f"    friend class {n.class_for(suffix)};" for n in namespaces if n.path]
        for c in children:
            out.append(f"    CatalogueSlot<{c.class_for(suffix)}> m_{method_name(c.path[-1], c.key)};")
        out += ["};", ""]
    out += ["}  // namespace quillon", ""]
    return "\n".join(out)


def generate_locale_source(namespaces, translated, tag, suffix, value):
    root_class = "Translations" + suffix
    out = [
        f"// Generated from assets/locales/{tag}.json and en.json by app/gen/generate_translations.py; do not edit.",
        f'#include "gen/translations_{tag}.hpp"',
        "",
        '#include "core/localization/locale_tables.hpp"',
        '#include "core/localization/locale_translations.hpp"',
        "",
        "namespace quillon {",
        "",
    ]
    for ns in namespaces:
        cls = ns.class_for(suffix)
        if ns.path:
            constructor = f"{cls}::{cls}(const {root_class}& root) : {ns.class_name}(root), m_localeRoot(root) {{}}"
        else:
            constructor = (f"{cls}::{cls}() : Translations(AppLocale::{value}, "
                           f"LocaleTables::instance().loaded(AppLocale::{value})) {{}}")
        out += namespace_definitions(ns, cls, constructor, lambda c: c.class_for(suffix),
                                     "m_localeRoot" if ns.path else "*this", lambda leaf: leaf.key in translated)
    out += [f"std::shared_ptr<const Translations> make{root_class}() {{ return std::make_shared<const {root_class}>(); }}",
            "",
            "}  // namespace quillon", ""]
    return "\n".join(out)


def read_table(path):
    data = json.loads(Path(path).read_text(encoding="utf-8"))
    if not isinstance(data, dict):
        raise TableError("the table is a JSON object")
    return read_tree(data)


def write_if_changed(path, text):
    path = Path(path)
    if path.exists() and path.read_text(encoding="utf-8") == text:
        return
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(text, encoding="utf-8")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--input", required=True, help="the English table")
    parser.add_argument("--locale-input", help="a further locale's table; generates that locale's unit")
    parser.add_argument("--output-dir", required=True)
    args = parser.parse_args()
    out_dir = Path(args.output_dir)
    current = args.input
    try:
        root, leaves = read_table(args.input)
        namespaces = list(all_namespaces(root))
        check_names(namespaces)
        if args.locale_input:
            current = args.locale_input
            tag = Path(args.locale_input).stem
            suffix, value = locale_names(tag)
            _, locale_leaves = read_table(args.locale_input)
            translated = translated_keys(leaves, locale_leaves)
            files = {
                f"translations_{tag}.hpp": generate_locale_header(namespaces, translated, tag, suffix),
                f"translations_{tag}.cpp": generate_locale_source(namespaces, translated, tag, suffix, value),
            }
        else:
            text = Path(args.input).read_text(encoding="utf-8")
            files = {
                "translations.hpp": generate_header(root, namespaces),
                "translations.cpp": generate_source(root, namespaces, leaves, text),
            }
    except (TableError, ValueError, KeyError, TypeError) as e:
        print(f"{current}: {e}", file=sys.stderr)
        return 1
    for name, text in files.items():
        write_if_changed(out_dir / name, text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
