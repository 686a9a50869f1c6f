"""The include check and the batch layout, each on small trees made here."""
import os
import subprocess
import sys
import tempfile
import textwrap
import unittest
from importlib.machinery import SourceFileLoader
from pathlib import Path

SCRIPTS = Path(os.environ.get("QUILLON_SOURCE_DIR", Path(__file__).resolve().parents[2])) / "scripts"


def load(name):
    return SourceFileLoader(name.replace("-", "_"), str(SCRIPTS / name)).load_module()


def tree(root, files):
    for name, text in files.items():
        path = Path(root) / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(textwrap.dedent(text), encoding="utf-8")


class CheckIncludes(unittest.TestCase):
    LIBRARY = {
        "app/core/clock.hpp": "",
        "app/features/home/model/home_state.hpp": "",
        "app/features/home/widget/home_page.hpp": "",
    }

    def found(self, files):
        with tempfile.TemporaryDirectory() as root:
            tree(root, {**self.LIBRARY, **files})
            found, relative = load("check-includes").violations(Path(root).resolve())
            return sorted(found), sorted(relative)

    def test_a_forbidden_include_fails_in_either_form(self):
        for line in ('#include "features/home/model/home_state.hpp"',
                     "#include <features/home/model/home_state.hpp>",
                     "#  include<features/home/model/home_state.hpp>"):
            with self.subTest(line):
                found, relative = self.found({"app/core/timer.cpp": line})
                self.assertEqual(found, [("app/core/timer.cpp", "features/home/model/home_state.hpp")])
                self.assertEqual(relative, [])

    def test_an_include_relative_to_the_file_fails_and_is_followed(self):
        found, relative = self.found({
            "app/core/timer.cpp": '#include "../features/home/model/home_state.hpp"',
            "app/features/home/widget/home_page.cpp": '#include "home_page.hpp"\n#include "../model/home_state.hpp"',
        })
        self.assertEqual(found, [("app/core/timer.cpp", "features/home/model/home_state.hpp")])
        self.assertEqual(relative, [("app/core/timer.cpp", "../features/home/model/home_state.hpp"),
                                    ("app/features/home/widget/home_page.cpp", "../model/home_state.hpp"),
                                    ("app/features/home/widget/home_page.cpp", "home_page.hpp")])

    def test_includes_along_the_direction_pass(self):
        found, relative = self.found({
            "app/features/home/widget/home_page.cpp":
                '#include "features/home/widget/home_page.hpp"\n#include <core/clock.hpp>\n#include <QString>',
            "host/window.cpp": "#include <vector>",
        })
        self.assertEqual((found, relative), ([], []))

    def test_a_generated_header_is_in_the_library(self):
        found, _ = self.found({
            "app/utils/strings.cpp": '#include "gen/translations.hpp"',
            "host/window.cpp": "#include <gen/translations_de.hpp>",
            "app/core/texts.cpp": '#include "gen/translations.hpp"',
        })
        self.assertEqual(found, [("app/utils/strings.cpp", "gen/translations.hpp"),
                                 ("host/window.cpp", "gen/translations_de.hpp")])

    def test_the_host_never_includes_the_library(self):
        found, _ = self.found({"host/window.cpp": "#include <core/clock.hpp>"})
        self.assertEqual(found, [("host/window.cpp", "core/clock.hpp")])

    def test_the_tree_passes(self):
        run = subprocess.run([sys.executable, str(SCRIPTS / "check-includes")], capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stdout)


class UnityBatches(unittest.TestCase):
    def layout(self, files):
        """The batches of the files, as lists of their names."""
        with tempfile.TemporaryDirectory() as root:
            tree(root, files)
            paths = [str(Path(root) / name) for name in files]
            return [[Path(s.path).name for s in group] for group in load("unity-batches").batches(paths, 8)]

    def test_files_that_keep_the_same_name_to_themselves_are_apart(self):
        batches = self.layout({
            "a.cpp": """
                namespace quillon {
                namespace {
                [[noreturn]] void raise(HttpError error) { throw error; }
                }  // namespace
                void A::run() { raise(HttpError{}); }
                }
            """,
            "b.cpp": """
                namespace quillon {
                namespace {
                [[noreturn]] void raise(Failure failure) { throw failure; }
                }
                void B::run() { raise(first); }
                }
            """,
            "c.cpp": "namespace quillon { void C::run() { widget->raise(); } }",
        })
        self.assertEqual(batches, [["a.cpp", "c.cpp"], ["b.cpp"]])

    def test_a_name_kept_to_itself_meets_a_neighbour_that_uses_it(self):
        batches = self.layout({
            "a.cpp": "namespace quillon { static QString textOf(int n) { return {}; } }",
            "b.cpp": "namespace quillon { QString B::text() const { return quillon::textOf(m_n); } }",
            "c.cpp": 'namespace quillon { QString C::text() const { return "textOf"; } }  // textOf',
        })
        self.assertEqual(batches, [["a.cpp", "c.cpp"], ["b.cpp"]])

    def test_the_same_alias_of_the_same_namespace_is_one_name(self):
        batches = self.layout({
            "a.cpp": "namespace quillon {\nnamespace tc = theme_colors;\nnamespace texts = login_texts;\n}",
            "b.cpp": "namespace quillon {\nnamespace tc = theme_colors;\n}",
            "c.cpp": "namespace quillon {\nnamespace texts = offer_texts;\nusing test::kAgent;\n}",
            "d.cpp": "namespace quillon { void D::run() { send(test::kAgent); } }",
        })
        self.assertEqual(batches, [["a.cpp", "b.cpp", "d.cpp"], ["c.cpp"]])

    def test_a_file_wide_using_namespace_keeps_its_file_apart(self):
        batches = self.layout({
            "a.cpp": "namespace quillon {\nusing namespace json_fields;\nJson A::json() const { return text(m_a); }\n}",
            "b.cpp": "namespace quillon { QString B::text() const { return text(m_n); } }",
            "c.cpp": "namespace quillon {\nnamespace {\nusing namespace json_fields;\n}\nJson C::json() const { return {}; }\n}",
            "d.cpp": "namespace quillon {\nusing namespace std::chrono_literals;\nvoid D::wait() { sleep(1s); }\n}",
            "e.cpp": 'extern "C" int run() {\n    using namespace quillon;\n    return start();\n}',
        })
        self.assertEqual(batches, [["a.cpp", "c.cpp"], ["b.cpp", "d.cpp", "e.cpp"]])

    def test_names_kept_in_an_unnamed_namespace_or_as_constants_are_found(self):
        names = load("unity-batches").private_names(textwrap.dedent("""
            namespace quillon {
            namespace {
            template <class T>
            QCoro::Task<T> valueOf(std::function<QCoro::Task<T>()> make) { co_return co_await make(); }
            struct Recording : LogPrinter {
                void onLog(const LogRecord& r) override { messages << r.message; }
            };
            constexpr NamedLogger log{u"Log"};
            const QColor kRain(0xFFB7D4F0);
            enum class Step : int { one };
            }  // namespace
            QString Foo::bar() const { return {}; }
            const Foo& plain(int n) { return {}; }
            const QString kLabel = QStringLiteral("label");
            extern const int kShared;
            const QString Foo::kName = QStringLiteral("name");
            }
        """))
        self.assertEqual(sorted(n for n, _ in names), ["Recording", "Step", "kLabel", "kRain", "log", "valueOf"])

    def test_a_batch_whose_files_meet_fails_the_checks(self):
        with tempfile.TemporaryDirectory() as root:
            tree(root, {
                "a.cpp": "namespace quillon { namespace { void log(); } void A::f() { log(); } }",
                "b.cpp": "namespace quillon { namespace { int log; } void B::f() { log = 1; } }",
            })
            a, b = Path(root) / "a.cpp", Path(root) / "b.cpp"
            unity = Path(root) / "build/t.dir/Unity/unity_t_batch0_cxx.cxx"
            unity.parent.mkdir(parents=True)
            unity.write_text(f'/* generated */\n#include "{a}"\n#include "{b}"\n')
            (Path(root) / "build/build.ninja").write_text(f"build t.o: CXX_COMPILER__t {unity}\n")
            layout = Path(root) / "t.batches"
            layout.write_text(f"{a}|batch0\n{b}|batch0\n")
            os.utime(layout, (0, 0))
            for args in (["--check", str(Path(root) / "build")], ["--verify", str(layout)]):
                with self.subTest(args[0]):
                    run = subprocess.run([sys.executable, str(SCRIPTS / "unity-batches"), *args],
                                         capture_output=True, text=True)
                    self.assertEqual(run.returncode, 1)
                    self.assertIn("meet through log", run.stdout)
            self.assertGreater(layout.stat().st_mtime, 0, "a failed check has the layout made again")


if __name__ == "__main__":
    unittest.main()
