// The profile repository against the engine core stand-in: imports checked
// by the engine, the files under "configs", deletion, and operations on one
// profile taking turns.
#include "features/profile/data/profile_repository.hpp"
#include "app/features/profile/engine_profile_fixture.hpp"
#include "features/profile/model/profile_failure.hpp"
#include "support/freed_memory.hpp"

namespace quillon {
namespace {

class ProfileRepositoryTest : public test::EngineProfileFixture {
protected:
    void ok(Fallible<void>&& task) {
        auto result = test::await(std::move(task));
        EXPECT_TRUE(result) << result.error().toString().toStdString();
    }
    ProfileFailure failure(Fallible<void>&& task) {
        auto result = test::await(std::move(task));
        EXPECT_FALSE(result);
        const auto* f = result ? nullptr : result.error().as<ProfileFailure>();
        return f ? *f : ProfileFailure(ProfileCancelByUserFailure{});
    }
};

TEST_F(ProfileRepositoryTest, ImportsASubscriptionCheckedByTheEngine) {
    test::SubscriptionServer sub;
    ok(repository().upsertRemote(sub.url()));

    const auto list = profiles();
    ASSERT_EQ(list.size(), 1u);
    const auto& p = *list[0].as<RemoteProfileEntity>();
    EXPECT_TRUE(p.active);
    EXPECT_EQ(p.name, QStringLiteral("My VPN"));
    EXPECT_EQ(p.url, sub.url());
    EXPECT_EQ(p.options, ProfileOptions{std::chrono::hours(6)});
    ASSERT_TRUE(p.subInfo);
    EXPECT_EQ(p.subInfo->total, 30);

    // The engine's completed configuration, the expanded download and the
    // link line's download, all readable by the owner only.
    const auto parsed = nlohmann::json::parse(contentOf(paths().file(p.id)).toStdString());
    QStringList tags;
    for (const auto& outbound : parsed["outbounds"])
        tags << QString::fromStdString(outbound["tag"].get<std::string>());
    EXPECT_TRUE(tags.contains("proxy-1")) << tags.join(',').toStdString();
    EXPECT_EQ(contentOf(paths().tempFile(p.id)),
              "{\"outbounds\": [\n" + contentOf(paths().tempFile(p.id) + ".1") + "\n]}");
    EXPECT_EQ(configFiles(),
              (QStringList{p.id + ".json", p.id + ".tmp.json", p.id + ".tmp.json.1"}));
    for (const auto& name : configFiles())
        EXPECT_TRUE(ownerOnly(QDir(paths().directory()).filePath(name)));
    EXPECT_TRUE(ownerOnly(paths().directory()));

    EXPECT_EQ(QString::fromStdString(sub.server.seen()[0].header("X-Device-Fingerprint")),
              fingerprint());
    for (const auto& line : logs.lines())
        EXPECT_FALSE(line.contains("s3cr3t")) << line.toStdString();
}

// Downloads and local imports killed mid-write leave their temporary files
// under "configs"; opening the folder removes exactly those.
TEST_F(ProfileRepositoryTest, OpeningTheFolderRemovesLeftoversOfWritesCutShort) {
    const QStringList leftovers{"a1.tmp.json.tmp-Ab12Cd", "a1.tmp.json.3.tmp-zzzzzz",
                                "a1.tmp.json.12.tmp-Ab12Cd"};
    const QStringList others{"a1.json",          "a1.tmp.json",           "a1.tmp.json.3",
                             "a1.json.tmp-Ab12Cd", "a1.tmp.json.tmp-Ab12C", "a1.tmp.json.backup",
                             "a1.tmp.jsonx.tmp-Ab12Cd", "notes.txt",
                             "a1.tmp.json..tmp-Ab12Cd", "a1.tmp.json.3x.tmp-Ab12Cd"};
    const QDir folder(paths().directory());
    for (const QString& name : leftovers + others) {
        QFile f(folder.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("vless://a\nvl");
    }
    ok(repository().init());
    QStringList expected = others;
    expected.sort();
    EXPECT_EQ(configFiles(), expected);
}

TEST_F(ProfileRepositoryTest, ImportingAgainRefreshesTheSameRow) {
    test::SubscriptionServer sub;
    const UserOverride named{1, QStringLiteral("Quillon"), false, 1, std::nullopt, std::nullopt};
    ok(repository().upsertRemote(sub.url(), named));
    const auto first = profiles().at(0);

    sub.title = "Renamed";
    ok(repository().upsertRemote(sub.url()));
    auto list = profiles();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].id(), first.id());
    EXPECT_TRUE(list[0].active());
    EXPECT_EQ(list[0].userOverride(), named);  // kept when none is given
    EXPECT_EQ(list[0].name(), QStringLiteral("Quillon"));
    EXPECT_GT(list[0].lastUpdate(), first.lastUpdate());
    EXPECT_EQ(contentOf(paths().tempFile(first.id()) + ".1").contains("proxy-2"), true);

    ok(repository().upsertRemote(sub.url(), UserOverride{}));
    list = profiles();
    EXPECT_EQ(list[0].name(), QStringLiteral("Renamed"));
    EXPECT_EQ(list[0].as<RemoteProfileEntity>()->options, ProfileOptions{std::chrono::hours(6)});
}

TEST_F(ProfileRepositoryTest, ARefusedConfigurationStoresNothing) {
    test::SubscriptionServer sub;
    sub.body = R"({"outbounds": []})";
    const auto refused = failure(repository().upsertRemote(sub.url()));
    const auto* invalid = refused.as<ProfileInvalidConfigFailure>();
    ASSERT_TRUE(invalid);
    EXPECT_EQ(invalid->message, QStringLiteral("FAILED \"outbounds\" is empty"));
    EXPECT_TRUE(profiles().empty());
    EXPECT_TRUE(configFiles().isEmpty());

    // A local import wraps the step's failure and leaves no file either.
    const auto local = failure(repository().addLocal(QStringLiteral(R"({"outbounds": []})")));
    const auto* unexpected = local.as<ProfileUnexpectedFailure>();
    ASSERT_TRUE(unexpected && unexpected->error);
    EXPECT_EQ(*unexpected->error, Failure(refused));
    EXPECT_TRUE(profiles().empty());
    EXPECT_TRUE(configFiles().isEmpty());

    // A refresh the engine refuses leaves the row as it was.
    sub.body.clear();
    ok(repository().upsertRemote(sub.url()));
    const auto stored = profiles();
    sub.body = "not json";
    EXPECT_TRUE(failure(repository().upsertRemote(sub.url())).is<ProfileInvalidConfigFailure>());
    EXPECT_EQ(profiles(), stored);
}

TEST_F(ProfileRepositoryTest, AddsALocalProfileWithoutKeepingItsDownload) {
    ok(repository().addLocal(QString::fromLatin1(kConfig)));
    const auto list = profiles();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(list[0].is<LocalProfileEntity>());
    EXPECT_EQ(list[0].name(), QStringLiteral("Unknown"));
    EXPECT_EQ(configFiles(), QStringList{list[0].id() + ".json"});
    EXPECT_TRUE(ownerOnly(paths().file(list[0].id())));
}

TEST_F(ProfileRepositoryTest, DeletingAProfileRemovesEveryFileOfIt) {
    test::SubscriptionServer sub;
    ok(repository().upsertRemote(sub.url()));
    ok(repository().addLocal(QString::fromLatin1(kConfig)));
    auto list = profiles();
    ASSERT_EQ(list.size(), 2u);
    const QString local = list[0].id();  // the newest is active
    const QString remoteId = list[1].id();

    ok(repository().deleteById(local, true));
    list = profiles();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(list[0].active());  // the other one took over
    EXPECT_EQ(configFiles().filter(local), QStringList());

    // A missing profile file is reported, but the row and the downloads go.
    QFile::remove(paths().file(remoteId));
    EXPECT_TRUE(failure(repository().deleteById(remoteId, true)).is<ProfileUnexpectedFailure>());
    EXPECT_TRUE(profiles().empty());
    EXPECT_TRUE(configFiles().isEmpty());
}

TEST_F(ProfileRepositoryTest, OperationsOnOneProfileTakeTurns) {
    test::SubscriptionServer sub;
    ok(repository().upsertRemote(sub.url()));
    const QString id = profiles().at(0).id();
    auto run = [](Fallible<void> task, std::optional<Result<void>>& out) -> QCoro::Task<> {
        out = co_await std::move(task);
    };

    // Two refreshes: the second download waits until the first is stored.
    sub.holdAnswers();
    std::optional<Result<void>> first, second, deleted;
    run(repository().upsertRemote(sub.url()), first);
    run(repository().upsertRemote(sub.url()), second);
    ASSERT_TRUE(test::spinUntil([&] { return sub.server.hits() == 3; }));
    // A deletion meanwhile waits too, so nothing is written after it.
    run(repository().deleteById(id, true), deleted);
    test::spin(std::chrono::milliseconds(300));
    EXPECT_EQ(sub.server.hits(), 3u);
    EXPECT_FALSE(first || second || deleted);

    sub.server.release();
    ASSERT_TRUE(test::spinUntil([&] { return first && second && deleted; }));
    EXPECT_TRUE(*first);
    EXPECT_TRUE(*second);
    EXPECT_TRUE(*deleted);
    // Nothing of the deleted profile is left; a refresh that came after the
    // deletion imports the address anew.
    for (const auto& p : profiles()) EXPECT_NE(p.id(), id);
    EXPECT_EQ(configFiles().filter(id), QStringList());
}

// At exit the database hands its waiters their results while the container
// takes its holders down; the holders the repository points at, made after
// it, are gone by then: the deletion ends there without touching them.
TEST_F(ProfileRepositoryTest, TheContainerGoingWhileADeletionWaitsEndsItUntouched) {
    ok(repository().addLocal(QString::fromLatin1(kConfig)));
    const QString id = profiles().at(0).id();
    test::FreedMemoryScribbled scribbled;
    auto other = std::make_unique<Container>(Environment::dev);
    prepare(*other);
    useEngineStandIn(*other);
    ASSERT_TRUE(test::await(profileRepositoryProvider(*other).future()));

    auto removing = profileRepositoryProvider(*other).repository().deleteById(id, true);
    other.reset();
    const auto removed = test::await(std::move(removing));
    ASSERT_FALSE(removed);
    EXPECT_TRUE(removed.error().toString().contains(QStringLiteral("repository is gone")))
        << removed.error().toString().toStdString();
    // The row went in the database's last work; the file is left to the next start.
    EXPECT_FALSE(configFiles().filter(id).isEmpty());
}

}  // namespace
}  // namespace quillon
