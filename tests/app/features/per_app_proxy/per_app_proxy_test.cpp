// Per-application proxy choices: the stored entries of the installed
// applications, for one mode.
#include "features/per_app_proxy/notifier/per_app_proxy.hpp"
#include "app/core/db/db_fixture.hpp"
#include "features/per_app_proxy/data/app_proxy_data_source.hpp"
#include "features/per_app_proxy/data/installed_packages_source.hpp"

namespace quillon {
namespace {

// Stands in for the platform's list of applications with a fixed set.
class FakeInstalledPackages : public InstalledPackagesSource {
public:
    FakeInstalledPackages(Container& c, QSet<QString> packages)
        : InstalledPackagesSource(c), m_packages(std::move(packages)) {}
    FallibleFlow<QSet<QString>> installedPackages() override { co_return m_packages; }

private:
    QSet<QString> m_packages;
};

class PerAppProxyTest : public test::DbFixture {
protected:
    void install(QSet<QString> packages) {
        // The factory runs later, when the container first needs the source, so it captures the
        // set by value. Call this before watched().
        container().overrideWith<InstalledPackagesSource>([packages](Container& c) {
            return std::make_unique<FakeInstalledPackages>(c, packages);
        });
    }
    void store(const char* mode, const char* pkg, qint64 flags) {
        // The insert borrows the read helper to get at the connection. The 0 is there only because
        // the helper returns a value.
        read<int>([&](const Connection& c) {
            c.execute("INSERT INTO app_proxy_entries (mode, pkg_name, flags) VALUES (?, ?, ?);",
                      {mode, pkg, flags});
            return 0;
        });
    }
    // Watches the holder of `mode` until its state is no longer loading.
    std::pair<PerAppProxy*, Container::Ref> watched(AppProxyMode mode) {
        auto& holder = PerAppProxy::of(container(), mode);
        // The caller must keep the returned Ref for as long as it uses the holder, since the Ref
        // is what keeps the watch alive.
        auto ref = container().watch(holder);
        // EXPECT, not ASSERT: ASSERT returns without a value and does not compile in a function
        // that returns one.
        EXPECT_TRUE(test::spinUntil([&] { return !holder.state().isLoading(); }));
        return {&holder, std::move(ref)};
    }
};

TEST_F(PerAppProxyTest, MapsTheInstalledApplicationsOfItsModeAndFollowsChanges) {
    install({"a", "b"});
    // Of the three rows only "a" is both installed and in the include mode, so the map starts as
    // {a: 1}.
    store("include", "a", 1);
    store("include", "c", 2);  // not installed
    store("exclude", "b", 4);  // the other mode
    auto [holder, ref] = watched(AppProxyMode::include);
    EXPECT_EQ(holder->state().value(), (QMap<QString, qint64>{{"a", 1}}));
    EXPECT_EQ(&PerAppProxy::of(container(), AppProxyMode::include), holder);

    // "b" is installed, so its new include row must reach the watched holder without another
    // request. Its exclude row with flags 4 stays out.
    store("include", "b", 8);
    EXPECT_TRUE(test::spinUntil([&] { return holder->state().value().size() == 2; }));
    EXPECT_EQ(holder->state().value(), (QMap<QString, qint64>{{"a", 1}, {"b", 8}}));
}

TEST_F(PerAppProxyTest, NoInstalledApplicationsGiveAnEmptyMap) {
    install({});
    store("include", "a", 1);
    auto [holder, ref] = watched(AppProxyMode::include);
    EXPECT_EQ(holder->state().value(), (QMap<QString, qint64>{}));
}

TEST_F(PerAppProxyTest, WithoutASourceOfApplicationsTheStateIsTheError) {
    // No install() here, so the container has no usable source and the holder must end in an error
    // rather than stay loading.
    auto [holder, ref] = watched(AppProxyMode::exclude);
    EXPECT_TRUE(holder->state().hasError());
}

TEST_F(PerAppProxyTest, EmptyFilterDeliversOneEmptyListAndEnds) {
    auto& source = appProxyDataSourceProvider(container());
    auto ref = container().watch(source);
    int lists = 0;
    bool done = false;
    // An empty list counts 1 and a filled one 100, so a total of 1 means exactly one list, and
    // that one empty: two empty lists would give 2.
    auto subscription =
        source.watchFilterForDisplay(AppProxyMode::include, {})
            .listen({[&](const std::vector<AppProxyEntry>& e) { lists += e.empty() ? 1 : 100; },
                     {},
                     [&] { done = true; }});
    EXPECT_TRUE(test::spinUntil([&] { return done; }));
    EXPECT_EQ(lists, 1);
}

}  // namespace
}  // namespace quillon
