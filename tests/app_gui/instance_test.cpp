// The real program, started as separate processes on Qt's offscreen platform: the hand-over
// to a running instance, "/Kill", and recovery from a crashed instance's socket.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QProcess>
#include <QtTest/QTest>
#include <cstring>
#include <filesystem>

#include "shell/instance_channel.h"
#include "shell/shell_messages.h"
#include "tests/support/temp_dir.h"

namespace q804::testing {
namespace {

using namespace std::chrono_literals;

// Every wait in these tests uses this bound: starting, finishing, and polling the log. A hung
// child therefore fails its test after 30 seconds instead of blocking the run.
constexpr int kTimeoutMs = 30000;

// Each test gets its own TempDir. HOME, the XDG directories, the runtime directory and the shell
// log all live inside it, so instances of different tests never see each other's socket or log.
class InstanceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The runtime directory gets owner-only permissions (0700), the mode an XDG_RUNTIME_DIR is
        // expected to have.
        std::filesystem::create_directory(dir_ / "runtime");
        std::filesystem::permissions(dir_ / "runtime", std::filesystem::perms::owner_all);
        env_ = QProcessEnvironment::systemEnvironment();
        // Each variable points at a path inside the temp dir named after it, e.g. HOME becomes
        // dir_/HOME. These paths are not created here.
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
            env_.insert(name, QString::fromStdString((dir_ / name).string()));
        }
        env_.insert("XDG_RUNTIME_DIR", Path(dir_ / "runtime"));
        // Every assertion on the program's behaviour reads this file through LogCount.
        env_.insert("Q804_SHELL_LOG", Path(dir_ / "shell.log"));
        // Offscreen lets the program create its windows without a display. The help and version
        // test removes this variable again.
        env_.insert("QT_QPA_PLATFORM", "offscreen");
    }
    // Kills whatever is still running, so a failed assertion cannot leave an instance behind. The
    // child is killed before its QProcess is destroyed.
    void TearDown() override {
        for (auto& process : running_) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(kTimeoutMs);
            }
        }
    }

    static QString Path(const std::filesystem::path& path) {
        return QString::fromStdString(path.string());
    }
    // The path the program's listening socket is expected at: the runtime dir, a fixed prefix and
    // the effective uid. For uid 1000 that is dir_/runtime/TR62M30C-1000.
    std::filesystem::path Socket() const {
        return dir_ / "runtime" / ("TR62M30C-" + std::to_string(::geteuid()));
    }

    // running_ owns each QProcess through a unique_ptr, so the returned reference stays valid as
    // the vector grows, and TearDown can reach the process. A failed start is only recorded by
    // EXPECT; the reference is returned either way.
    QProcess& Start(const QStringList& arguments) {
        auto& process = running_.emplace_back(std::make_unique<QProcess>());
        process->setProcessEnvironment(env_);
        process->start(QString(Q804_RUNTIME_DIR) + "/q804-config", arguments);
        EXPECT_TRUE(process->waitForStarted(kTimeoutMs));
        return *process;
    }
    // Runs a launch that must end by itself; its exit code, or -1 when it did not end.
    int RunToEnd(const QStringList& arguments) {
        QProcess& process = Start(arguments);
        if (!process.waitForFinished(kTimeoutMs)) {
            return -1;
        }
        // A process ended by a signal counts as -1, so a test expecting 0 also catches a crash.
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // Counts whole lines only. A match needs its trailing newline and must start the text or
    // follow a newline. For "start\nrestart\nstart x\nstart\n", LogCount("start") is 2. Advancing
    // at by one after each hit keeps the search going past it.
    int LogCount(const std::string& line) const {
        std::string text = ReadText(dir_ / "shell.log");
        int count = 0;
        for (std::size_t at = 0; (at = text.find(line + "\n", at)) != std::string::npos; ++at) {
            if (at == 0 || text[at - 1] == '\n') {
                ++count;
            }
        }
        return count;
    }
    // qWaitFor runs the event loop while it polls, so Qt events keep being processed during the
    // wait. count lets a test wait for a line that an earlier process already wrote once.
    bool WaitForLog(const std::string& line, int count = 1) {
        return QTest::qWaitFor([&] { return LogCount(line) >= count; }, kTimeoutMs);
    }

    TempDir dir_;
    QProcessEnvironment env_;
    std::vector<std::unique_ptr<QProcess>> running_;
};

// "tray 141" in the log marks the first instance as ready. The message count is sampled here
// because the instance may already have logged that message itself.
TEST_F(InstanceTest, SecondLaunchHandsOverAndKillEndsTheFirst) {
    QProcess& first = Start({"--simulate"});
    ASSERT_TRUE(WaitForLog("tray 141"));
    const int opens = LogCount("message 5350 4F50454E");

    // The second launch has to end with 0 on its own. One more logged message and a single "start"
    // show that it handed over instead of starting a second instance.
    EXPECT_EQ(RunToEnd({"--simulate"}), 0);
    EXPECT_EQ(LogCount("message 5350 4F50454E"), opens + 1);  // handled before it ended
    EXPECT_EQ(LogCount("start"), 1);                          // nothing else started

    // The mixed case checks that the option is recognised regardless of letter case.
    EXPECT_EQ(RunToEnd({"/kIlL"}), 0);
    EXPECT_EQ(LogCount("quit"), 1);  // the quit was carried out before /Kill returned
    ASSERT_TRUE(first.waitForFinished(kTimeoutMs));
    EXPECT_EQ(first.exitCode(), 0);
    // The instance removes its socket file on a clean exit.
    EXPECT_FALSE(std::filesystem::exists(Socket()));
}

// Sends the shell's own messages straight to the socket. Only the open message gets an
// acknowledgement; the refused ones simply get no answer.
TEST_F(InstanceTest, OtherProcessesReachOnlyOpenAndQuit) {
    QProcess& first = Start({"--simulate"});
    ASSERT_TRUE(WaitForLog("tray 141"));
    const int checks = LogCount("message 5350 00564552");
    // The firmware gate would end the program when it found an old keyboard: nobody outside
    // may start it.
    EXPECT_EQ(DeliverToRunningInstance(Socket(), ::geteuid(),
                                       {shell::kMsgOpenOrVersion, shell::kCodeVersion}, 2s),
              DeliveryOutcome::kNoAnswer);
    EXPECT_EQ(DeliverToRunningInstance(Socket(), ::geteuid(),
                                       {shell::kMsgProfileRefresh, shell::kCodeProfile}, 2s),
              DeliveryOutcome::kNoAnswer);
    EXPECT_EQ(DeliverToRunningInstance(Socket(), ::geteuid(),
                                       {shell::kMsgOpenOrVersion, shell::kCodeOpen}, 10s),
              DeliveryOutcome::kAcknowledged);
    // An unchanged count shows the refused message was never handled, not merely left
    // unacknowledged.
    EXPECT_EQ(LogCount("message 5350 00564552"), checks);
    EXPECT_EQ(LogCount("message 5452 50524F46"), 1);  // the arrival's own
    EXPECT_EQ(first.state(), QProcess::Running);
}

// With the configurator running, the command-line tool must refuse the keyboard with exit code 4
// and an error naming the configurator's process id.
TEST_F(InstanceTest, TheCommandLineToolLeavesTheConfiguratorsKeyboardAlone) {
    QProcess& first = Start({"--simulate"});
    ASSERT_TRUE(WaitForLog("tray 141"));
    QProcess tool;
    tool.setProcessEnvironment(env_);
    tool.start(QString(Q804_RUNTIME_DIR) + "/q804ctl",
               {"--simulate", "assign", "Caps Lock", "key:Right Win"});
    ASSERT_TRUE(tool.waitForFinished(kTimeoutMs));
    EXPECT_EQ(tool.exitCode(), 4);
    const QString error = QString::fromUtf8(tool.readAllStandardError());
    EXPECT_TRUE(
        error.contains("in use by q804-config (process " + QString::number(first.processId())))
        << error.toStdString();

    // Ends the configurator through the normal /Kill path, so the second run of the tool finds the
    // keyboard free.
    EXPECT_EQ(RunToEnd({"/Kill"}), 0);
    ASSERT_TRUE(first.waitForFinished(kTimeoutMs));
    // Once the configurator has gone the tool has the keyboard.
    tool.start(QString(Q804_RUNTIME_DIR) + "/q804ctl",
               {"--simulate", "assign", "Caps Lock", "key:Right Win"});
    ASSERT_TRUE(tool.waitForFinished(kTimeoutMs));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
}

TEST_F(InstanceTest, HelpAndVersionPrintAndEndWithoutStartingAnything) {
    // Without a display: printing needs none, and nothing else may be tried.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        // Removing every display variable means any attempt to start the GUI would fail. Printing
        // has to succeed without one.
        env_.remove(name);
    }
    // When says ends with a newline it must equal the whole stdout; otherwise it only has to
    // appear somewhere in it.
    struct Case {
        const char* program;
        QStringList arguments;
        std::string says;
    };
    const std::string version = Q804_PROJECT_VERSION;
    const Case cases[] = {
        {"q804-config", {"--help"}, "Usage: q804-config [/Start | --start]"},
        {"q804-config", {"-h", "--simulate"}, "  --version"},
        {"q804-config", {"--version"}, "q804-config " + version + "\n"},
        {"q804-config", {"--start", "--version"}, "q804-config " + version + "\n"},
        {"q804ctl", {"--version"}, "q804ctl " + version + "\n"},
    };
    for (const Case& c : cases) {
        // Program and arguments, e.g. "q804-config -h --simulate", label each failure message.
        const std::string name = c.program + (" " + c.arguments.join(' ').toStdString());
        QProcess process;
        process.setProcessEnvironment(env_);
        process.start(QString(Q804_RUNTIME_DIR) + "/" + c.program, c.arguments);
        ASSERT_TRUE(process.waitForFinished(kTimeoutMs)) << name;
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << name;
        EXPECT_EQ(process.exitCode(), 0) << name;
        const std::string out = process.readAllStandardOutput().toStdString();
        if (c.says.ends_with('\n')) {
            EXPECT_EQ(out, c.says) << name;  // the whole output, for scripts
        } else {
            EXPECT_NE(out.find(c.says), std::string::npos) << name << ": " << out;
        }
        // Nothing may be written to stderr.
        EXPECT_EQ(process.readAllStandardError().toStdString(), "") << name;
    }
    // No log and no socket means neither the shell nor the instance channel was started.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "shell.log"));
    EXPECT_FALSE(std::filesystem::exists(Socket()));
}

TEST_F(InstanceTest, KillWithoutARunningInstanceJustEnds) {
    // With no socket present, /Kill still ends with 0 and starts nothing, so no log appears.
    EXPECT_EQ(RunToEnd({"--kill"}), 0);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "shell.log"));
}

TEST_F(InstanceTest, CrashedInstanceDoesNotBlockTheNextStart) {
    QProcess& crashed = Start({"--simulate"});
    ASSERT_TRUE(WaitForLog("tray 141"));
    ::kill(static_cast<pid_t>(crashed.processId()), SIGKILL);
    ASSERT_TRUE(crashed.waitForFinished(kTimeoutMs));
    ASSERT_TRUE(std::filesystem::exists(Socket()));  // left behind

    QProcess& next = Start({"--simulate"});
    // Count 2 because the crashed instance logged the same line. The second line shows the new
    // instance listening on the same path despite the stale file.
    ASSERT_TRUE(WaitForLog("listening " + Socket().string(), 2));
    ASSERT_TRUE(WaitForLog("tray 141", 2));
    // A further launch must hand over to the new instance, which shows the recovered socket is
    // really served.
    EXPECT_EQ(RunToEnd({"--simulate"}), 0);
    EXPECT_TRUE(WaitForLog("message 5350 4F50454E", 2));
    EXPECT_EQ(RunToEnd({"/Kill"}), 0);
    ASSERT_TRUE(next.waitForFinished(kTimeoutMs));
    EXPECT_EQ(next.exitCode(), 0);
}

TEST_F(InstanceTest, SocketNameOfAnotherUserIsNeitherUsedNorRemoved) {
    // chown to another uid requires root privileges.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "giving a file to another user needs root";
    }
    // A socket of another user at our name, listening.
    const int foreign = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // Binds a real, listening socket at our socket path and gives it to uid 4242, so the path is
    // taken by a live socket of another user.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, Socket().c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(foreign, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(foreign, 4), 0);
    ASSERT_EQ(::chown(Socket().c_str(), 4242, 4242), 0);

    QProcess& first = Start({"--simulate"});
    // Keeps stderr separate so its text can be read after the kill.
    first.setProcessChannelMode(QProcess::SeparateChannels);
    ASSERT_TRUE(WaitForLog("tray 141"));  // it runs, without the hand-over
    // No "listening" line: the instance runs without taking over or replacing the foreign socket.
    EXPECT_EQ(LogCount("listening " + Socket().string()), 0);
    EXPECT_TRUE(std::filesystem::exists(Socket()));
    // A second launch does not talk to the stranger's socket, and ends.
    EXPECT_EQ(RunToEnd({"--simulate"}), 0);
    // The second launch ends with 0 without starting another instance and without using the
    // foreign socket.
    EXPECT_EQ(LogCount("start"), 1);
    ::close(foreign);
    // The instance is killed instead of sent /Kill, since it has no socket to receive one.
    first.kill();
    first.waitForFinished(kTimeoutMs);
    EXPECT_TRUE(first.readAllStandardError().contains("another user"));
}

}  // namespace
}  // namespace q804::testing
