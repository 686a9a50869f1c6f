/*
 * Drives CoreInterfaceDesktop against the engine library, with a recording function placed where
 * the library's `setup` would be. When the interface decides to start the engine, that function
 * notes the arguments, then either gives a canned answer or forwards the call. The tests compare
 * this record with the log lines and the clients to tell apart an engine that was started, one
 * found running, one that refused and a library that did not load. The closing tests cover a
 * library without `setup` and the shape of the process-wide secret.
 */
#include "engine_fixture.hpp"

#include "pelmarkcore/core_secret.hpp"

#include <dlfcn.h>

#include <algorithm>

namespace quillon::test {
namespace {

// What the engine's C `setup` was called with.
struct NativeCall {
    std::string baseDir, workingDir, tempDir;
    int mode;
    std::string listen, secret;
    long long reserved;
    unsigned char debug;
};

// Global because the library object takes a plain function pointer, so recordingSetup can carry no
// state of its own.
std::vector<NativeCall> g_calls;
const char* g_answer = nullptr;  // given instead of starting the engine

char* recordingSetup(char* baseDir, char* workingDir, char* tempDir, int mode, char* listen,
                     char* secret, long long reserved, unsigned char debug) {
    // Each text is copied into a std::string, so the record outlives the caller's buffers. None of
    // the pointers may be null. Recording comes before the start, so a start that fails is
    // recorded too.
    g_calls.push_back({baseDir, workingDir, tempDir, mode, listen, secret, reserved, debug});
    // The cast only satisfies the C signature: the answer is a string literal, so the receiver
    // must neither write to it nor free it.
    if (g_answer) return const_cast<char*>(g_answer);
    const auto real = reinterpret_cast<PelmarkCoreNativeLibrary::SetupFunction>(
        dlsym(openCoreLibrary(), "setup"));
    return real(baseDir, workingDir, tempDir, mode, listen, secret, reserved, debug);
}

// A single object for the whole process, since the interface receives a reference and the library
// must outlive it.
PelmarkCoreNativeLibrary& recordingLibrary() {
    static PelmarkCoreNativeLibrary library(&recordingSetup);
    return library;
}

class CoreInterfaceTest : public EngineFixture {
protected:
    // gtest builds a new fixture for each test while the globals live on. Without this reset the
    // call counts would include starts from earlier tests.
    CoreInterfaceTest() {
        g_calls.clear();
        g_answer = nullptr;
    }

    QStringList infoLines() const { return logs.lines(LoggerLevel::info); }

    // Takes the function and not its result, so the library is fetched only when a set-up asks for
    // it. The inherited `port` is ready by then because base classes are built first.
    CoreInterfaceDesktop recorded{port, &recordingLibrary};
};

TEST_F(CoreInterfaceTest, StartsTheEngineWithItsEightArgumentsAndOneClientForBoth) {
    EXPECT_FALSE(recorded.isInitialized());
    EXPECT_THROW(recorded.fgClient(), std::logic_error);

    // An empty string means success; an engine error comes back as its text.
    ASSERT_EQ(await(recorded.setup(directories, true)), QString());

    ASSERT_EQ(g_calls.size(), 1u);
    const NativeCall& call = g_calls.front();
    EXPECT_EQ(call.baseDir, directories.baseDir.toStdString());
    EXPECT_EQ(call.workingDir, directories.workingDir.toStdString());
    EXPECT_EQ(call.tempDir, directories.tempDir.toStdString());
    EXPECT_EQ(call.mode, 3);
    EXPECT_EQ(call.listen, "127.0.0.1:" + std::to_string(port));
    EXPECT_EQ(call.secret, CoreSecret::value());
    EXPECT_EQ(call.reserved, 0);
    EXPECT_EQ(call.debug, 1);

    EXPECT_TRUE(recorded.isInitialized());
    EXPECT_EQ(recorded.fgClient(), recorded.bgClient());
    EXPECT_TRUE(
        infoLines().contains(QStringLiteral("CoreInterfaceDesktop: message: \"Hello, test\"")));

    // The client reaches the engine with the secret.
    const auto answer =
        await(recorded.fgClient()->changePelmarkSettings(R"({"mixed-port": 12334})"));
    ASSERT_TRUE(answer) << answer.error().toString().toStdString();
    EXPECT_EQ(answer->messageType, 0);
    EXPECT_EQ(answer->messageTypeName, "EMPTY");

    // Stays after the start and the client call, since these are what could have written the
    // secret to a log line of whatever level or to a file.
    const QByteArray secret = QByteArray::fromStdString(CoreSecret::value());
    for (const auto& line : logs.lines())
        EXPECT_FALSE(line.toUtf8().contains(secret)) << line.toStdString();
    EXPECT_TRUE(noFileHolds(secret));
}

TEST_F(CoreInterfaceTest, FindsARunningEngineByHelloAndOnlyRenewsTheClients) {
    const QString listen = QStringLiteral("127.0.0.1:%1").arg(port);
    // Starts the engine past the recorder, so `g_calls` stays empty unless the interface itself
    // starts a second one. The secret is the same one the interface passes.
    ASSERT_EQ(PelmarkCoreNativeLibrary::instance().setup(
                  directories.baseDir, directories.workingDir, directories.tempDir, 3, listen,
                  CoreSecret::value(), false),
              QString());

    EXPECT_TRUE(logs.lines(LoggerLevel::debug)
                    .contains(QStringLiteral(
                        "PelmarkCoreFFI: pelmark-core native libs path: \"libpelmark-core.so\"")));

    ASSERT_EQ(await(recorded.setup(directories, false)), QString());
    EXPECT_TRUE(g_calls.empty());
    EXPECT_TRUE(
        infoLines().contains(QStringLiteral("CoreInterfaceDesktop: core is already started!")));
    const auto first = recorded.fgClient();

    // The same engine is found again, yet the clients are replaced: code that keeps a client
    // across set-ups goes on holding the older one.
    ASSERT_EQ(await(recorded.setup(directories, false)), QString());
    EXPECT_TRUE(g_calls.empty());
    EXPECT_NE(recorded.fgClient(), first);
    EXPECT_EQ(recorded.fgClient(), recorded.bgClient());

    // The replaced client still works.
    const auto answer = await(first->urlTest(QString()));
    ASSERT_TRUE(answer) << answer.error().toString().toStdString();
    EXPECT_EQ(answer->codeName, "FAILED");  // nothing to test yet
}

TEST_F(CoreInterfaceTest, GivesTheEngineErrorTextAndKeepsTheClientsUnset) {
    // With a canned answer no engine ever starts, so the second set-up again finds nobody on the
    // port and makes a second native call.
    g_answer = "the port is taken";
    EXPECT_EQ(await(recorded.setup(directories, false)), QStringLiteral("the port is taken"));
    EXPECT_EQ(await(recorded.setup(directories, false)), QStringLiteral("the port is taken"));
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0].debug, 0);
    // A retry reuses the secret instead of making a new one.
    EXPECT_EQ(g_calls[0].secret, g_calls[1].secret);
    EXPECT_FALSE(recorded.isInitialized());
    EXPECT_THROW(recorded.bgClient(), std::logic_error);
}

TEST_F(CoreInterfaceTest, RaisesWhenTheLibraryCannotBeLoadedAndTriesAgainNextTime) {
    int loads = 0;
    CoreInterfaceDesktop core(port, [&]() -> PelmarkCoreNativeLibrary& {
        // Opening the absent library raises, so the first call never reaches the return below.
        if (++loads == 1)
            PelmarkCoreNativeLibrary::open(QStringLiteral("libpelmark-core-absent.so"));
        return recordingLibrary();
    });
    // Written as try and catch instead of EXPECT_THROW because the failure must also name the
    // library.
    try {
        await(core.setup(directories, false));
        ADD_FAILURE() << "the set-up did not raise";
    } catch (const FailureException& error) {
        EXPECT_TRUE(
            error.failure().toString().contains(QStringLiteral("libpelmark-core-absent.so")))
            << error.what();
    }
    EXPECT_FALSE(core.isInitialized());

    EXPECT_EQ(await(core.setup(directories, false)), QString());
    // One failed load and one good one: the failure is not remembered.
    EXPECT_EQ(loads, 2);
    EXPECT_TRUE(core.isInitialized());
}

TEST(PelmarkCoreNativeLibrary, LibraryWithoutSetupRaises) {
    // Opened from beside the app library, like the engine core.
    auto library = PelmarkCoreNativeLibrary::open(QStringLiteral("libquillon-proto.so"));
    // Opening succeeded above, so a missing symbol shows up only when `setup` is called.
    EXPECT_THROW(library->setup({}, {}, {}, 3, {}, "secret", false), FailureException);
}

TEST(CoreSecret, IsOneHundredLettersAndDigitsKeptForTheProcess) {
    const std::string& secret = CoreSecret::value();
    EXPECT_EQ(secret.size(), 100u);
    EXPECT_TRUE(std::all_of(secret.begin(), secret.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    }));
    // Equal addresses show that one stored object is handed out, so references to it stay usable.
    EXPECT_EQ(&CoreSecret::value(), &secret);
    EXPECT_EQ(CoreSecret::value(), secret);
    EXPECT_NE(CoreSecret::generate(), secret);
}

}  // namespace
}  // namespace quillon::test
