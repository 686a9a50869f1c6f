/*
 * Checks what a logger puts into its records, when a message is built at all, how classes get
 * their logger's name, and how errors from several sources become records. The fixture installs a
 * recording printer as the root before each test and detaches it afterwards, so the tests read a
 * list instead of output. The last test takes another path: the state observer's lines are caught
 * by a swapped Qt message handler, while the recording printer must stay empty.
 */
#include "core/logger/logger.hpp"
#include "core/logger/state_log_observer.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

namespace quillon {
namespace {

struct Recording : LogPrinter {
    std::vector<LogRecord> records;
    void onLog(const LogRecord& r) override { records.push_back(r); }
};

class LoggerTest : public ::testing::Test {
protected:
    void SetUp() override { Logger::setRoot(printer, LoggerLevel::all); }
    void TearDown() override { Logger::setRoot(nullptr, LoggerLevel::all); }
    std::shared_ptr<Recording> printer = std::make_shared<Recording>();
};

TEST_F(LoggerTest, RecordsCarryValueTimeAndOrder) {
    auto& log = Logger::named("records");
    // The same address for the same name is what lets callers keep a reference to a logger.
    EXPECT_EQ(&log, &Logger::named("records"));
    const auto before = std::chrono::system_clock::now();
    log.info("text");
    log.logValue(LoggerLevel::warning, QStringList{"a", "b"}, Failure(PlainError{"e"}), "trace");
    ASSERT_EQ(printer->records.size(), 2u);
    const auto& text = printer->records[0];
    const auto& value = printer->records[1];
    EXPECT_EQ(text.loggerName, "records");
    EXPECT_FALSE(text.object);
    // Record times hold microseconds, so the earlier reading is cut to the same precision. Uncut,
    // a reading with finer digits could be later than a record made within the same microsecond.
    EXPECT_GE(text.time, std::chrono::time_point_cast<std::chrono::microseconds>(before));
    // The check is relative because the count does not have to start at a known number in this
    // test.
    EXPECT_EQ(value.sequenceNumber, text.sequenceNumber + 1);
    EXPECT_TRUE(value.message.contains("a") && value.message.contains("b")) << value.message.toStdString();
    ASSERT_TRUE(value.object);
    EXPECT_EQ(value.object->toStringList(), (QStringList{"a", "b"}));
    EXPECT_EQ(value.error, Failure(PlainError{"e"}));
    EXPECT_EQ(value.stackTrace, "trace");
}

TEST_F(LoggerTest, BelowTheMinimumNothingHappens) {
    Logger::setRoot(printer, LoggerLevel::info);
    bool built = false;
    // The text comes from a callable, so a dropped record must not even pay for building its
    // message.
    Logger::named("lazy").debug([&] {
        built = true;
        return QStringLiteral("expensive");
    });
    Logger::named("lazy").debug("plain");
    EXPECT_FALSE(built);
    EXPECT_TRUE(printer->records.empty());
    // With no printer, even an error at the lowest threshold is dropped without failing.
    Logger::setRoot(nullptr, LoggerLevel::all);
    Logger::named("lazy").error("dropped without a printer");
    EXPECT_TRUE(printer->records.empty());
}

class Widget : public AppLogger {};
class SpecialWidget : public Widget {};
class Gadget : public UiLogger {};
class Pipe : public InfraLogger {};

TEST_F(LoggerTest, MixInsNameTheLoggerAfterTheRunTimeType) {
    SpecialWidget special;
    // Seen through a base reference, the name must still come from the object's dynamic type.
    const Widget& asBase = special;
    EXPECT_EQ(Widget().logger().name(), "Widget");
    EXPECT_EQ(asBase.logger().name(), "SpecialWidget");
    // The UI mix-in adds the prefix "ui - ", while the other two give the bare class name.
    EXPECT_EQ(Gadget().logger().name(), "ui - Gadget");
    EXPECT_EQ(Pipe().logger().name(), "Pipe");
}

TEST_F(LoggerTest, ErrorHooks) {
    // The third field set to true marks the report as silent; the next one passes false and is
    // recorded.
    Logger::logUiError({PlainError{"quiet"}, "t", true, "quiet"});
    EXPECT_TRUE(printer->records.empty()) << "silent reports are ignored";

    Logger::logUiError({PlainError{"bad layout"}, "#0 paint", false, "bad layout"});
    EXPECT_TRUE(Logger::logUncaughtError(PlainError{"lost task"}, "#0 run"));
    // From here Qt's own messages are routed to the loggers, so the qCritical below arrives as an
    // error record.
    Logger::installErrorHooks();
    qCritical("widget broke");

    // Two direct reports and the qCritical make three; the silent report left nothing.
    ASSERT_EQ(printer->records.size(), 3u);
    for (const auto& r : printer->records) {
        EXPECT_EQ(r.loggerName, "app");
        EXPECT_EQ(r.level, LoggerLevel::error);
    }
    EXPECT_EQ(printer->records[0].message, "ui error: bad layout");
    EXPECT_EQ(printer->records[0].error, Failure(PlainError{"bad layout"}));
    EXPECT_EQ(printer->records[0].stackTrace, "#0 paint");
    EXPECT_EQ(printer->records[1].message, "uncaught error: lost task");
    EXPECT_EQ(printer->records[1].stackTrace, "#0 run");
    EXPECT_EQ(printer->records[2].message, "ui error: widget broke");
}

class Counter : public Notifier<int> {
public:
    explicit Counter(Container& c) : Notifier(c, 1) {}
    void bump() { setState(state() + 1); }
    QString describeState() const override { return QString::number(state()); }
};
// Describes its state in clear text on purpose, so that only carriesSecrets can keep the tokens
// out of the trace.
class Secret : public Notifier<QString> {
public:
    explicit Secret(Container& c) : Notifier(c, "token-123") {}
    void change() { setState(QStringLiteral("token-456")); }
    QString describeState() const override { return state(); }
    bool carriesSecrets() const override { return true; }
};

// Qt takes a plain function pointer as message handler, which can capture nothing, so the lines
// land in a global that the test clears first.
QStringList g_stateLines;
void captureState(QtMsgType, const QMessageLogContext& context, const QString& message) {
    // Other categories are ignored, so unrelated Qt messages cannot disturb the expected list.
    if (QByteArray(context.category) == "quillon.state") g_stateLines << message;
}

TEST_F(LoggerTest, StateLogObserverTracesHoldersButNoSecrets) {
    g_stateLines.clear();
    const auto previous = qInstallMessageHandler(captureState);
    StateLogObserver observer;
    {
        // The scope ends the container while the capturing handler is still installed, otherwise
        // the dispose line would be missed. The observer is declared outside and so outlives the
        // container that points to it.
        Container c(Environment::dev);
        c.addObserver(&observer);
        c.get<Counter>().bump();
        c.get<Secret>().change();
    }
    qInstallMessageHandler(previous);
    // The counter leaves one line each for creation, the change from 1 to 2, and disposal. The
    // secret holder went through the same steps and leaves none.
    EXPECT_EQ(g_stateLines, (QStringList{"didAddProvider : Counter : 1", "didUpdateProvider : Counter : 1 -> 2",
                                         "didDisposeProvider : Counter"}));
    EXPECT_TRUE(printer->records.empty()) << "the state trace stays off the loggers";
}

}  // namespace
}  // namespace quillon
