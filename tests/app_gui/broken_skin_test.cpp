// Skin folders that cannot serve, and skin folders of another version of the skin: the main
// window, the editors and the program itself say which file is at fault, and nothing
// crashes.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QImage>
#include <QMouseEvent>
#include <QProcess>
#include <QTimer>
#include <QtTest/QTest>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/text_format.h"
#include "tests/app_gui/window_rig.h"
#include "tests/support/temp_dir.h"
#include "ui/editors/composite_dialog.h"
#include "ui/main/keyboard_view.h"
#include "ui/main/profile_dialog.h"

namespace q804::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kProcessTimeoutMs = 30000;

// Ways a skin file gets broken.
void Remove(const fs::path& file) {
    fs::remove(file);
}
void CutShort(const fs::path& file) {
    fs::resize_file(file, fs::file_size(file) / 2);
}
void NotAPicture(const fs::path& file) {
    std::ofstream(file, std::ios::trunc) << "this is not a picture\n";
}

// A gigabyte that takes no room: the reader must refuse it by its size, not read it.
void OneGigabyte(const fs::path& file) {
    fs::resize_file(file, 0);
    fs::resize_file(file, std::uintmax_t{1} << 30);
}

// A real JPEG whose frame header claims 65500 x 65500 pixels (16 GB decoded).
void ClaimsHugeSize(const fs::path& file) {
    std::string bytes = ReadText(file);
    constexpr std::string_view kStartOfFrame = "\xFF\xC0";
    const std::size_t at = bytes.find(kStartOfFrame);
    ASSERT_NE(at, std::string::npos);
    // Marker, length (2), precision (1), then height and width, big-endian.
    for (std::size_t field : {at + 5, at + 7}) {
        bytes[field] = static_cast<char>(0xFF);
        bytes[field + 1] = static_cast<char>(0xDC);
    }
    std::ofstream(file, std::ios::trunc | std::ios::binary) << bytes;
}

struct BrokenFile {
    const char* name;
    const char* file;
    void (*breakIt)(const fs::path&);
};

std::string CaseName(const ::testing::TestParamInfo<BrokenFile>& info) {
    return info.param.name;
}

RigOptions Breaking(const BrokenFile& broken) {
    RigOptions options;
    options.skinChange = [broken](const fs::path& skins) { broken.breakIt(skins / broken.file); };
    return options;
}

std::string SkinFile(WindowRig& rig, const char* file) {
    return (rig.context->paths.skinDir / file).string();
}

// The message a dialog shows for a skin file it cannot use.
QString Told(WindowRig& rig, const char* languageKey, const std::string& file) {
    return QString::fromStdString(FormatText(rig.context->Text(languageKey), file));
}

// ---- The main window: an unusable picture stops the start, and the file is named.

class MainWindowBrokenSkin : public ::testing::TestWithParam<BrokenFile> {};

TEST_P(MainWindowBrokenSkin, DoesNotStartAndNamesTheFile) {
    WindowRig rig(Breaking(GetParam()));
    const std::string file = SkinFile(rig, GetParam().file);
    Status ready = rig.window->Init();
    ASSERT_FALSE(ready) << "the window would come up with blank buttons";
    EXPECT_NE(ready.error().message.find(file), std::string::npos) << ready.error().message;
    // The box's event loop runs while the user reads it: the simulated keyboard is plugged,
    // and no arrival may reach the controls the window never made.
    rig.prompter.whileShown = [] { QTest::qWait(1000); };
    rig.window->ShowStartFailure(ready.error());
    ASSERT_EQ(rig.prompter.messages.size(), 1);
    EXPECT_EQ(rig.prompter.messages[0], Told(rig, "SKIN_START_ERROR", file));
    EXPECT_TRUE(rig.prompter.messages[0].contains(QString::fromStdString(file)));
    EXPECT_FALSE(rig.window->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Files, MainWindowBrokenSkin,
    ::testing::Values(BrokenFile{"background_missing", "main_back.jpg", Remove},
                      BrokenFile{"background_1_GB", "main_back.jpg", OneGigabyte},
                      BrokenFile{"background_claims_65500_square", "main_back.jpg", ClaimsHugeSize},
                      BrokenFile{"background_cut_short", "main_back.jpg", CutShort},
                      BrokenFile{"shape_cut_short", "main_mask.bmp", CutShort},
                      BrokenFile{"shape_not_a_picture", "main_mask.bmp", NotAPicture},
                      BrokenFile{"normal_missing", "main_normal.jpg", Remove},
                      BrokenFile{"hover_cut_short", "main_over.jpg", CutShort},
                      BrokenFile{"disabled_not_a_picture", "main_disable.jpg", NotAPicture},
                      BrokenFile{"arrows_missing", "Arrow.jpg", Remove},
                      BrokenFile{"colour_select_cut_short", "main_color1.jpg", CutShort},
                      BrokenFile{"layout_missing", "Main.ini", Remove},
                      BrokenFile{"layout_1_GB", "Main.ini", OneGigabyte}),
    CaseName);

// ---- The editors: the click tells why nothing opens, and the program goes on.

class EditorBrokenSkin : public ::testing::TestWithParam<BrokenFile> {};

TEST_P(EditorBrokenSkin, AKeyClickNamesTheFileAndTheWindowGoesOn) {
    WindowRig rig(Breaking(GetParam()));
    rig.Init();  // the editor's pictures are not read before it opens
    ASSERT_TRUE(rig.WaitReady());
    ASSERT_TRUE(rig.WaitFor([&] { return rig.window->isVisible(); }));
    ASSERT_TRUE(rig.WaitFor([&] { return rig.context->session().CachedProfile() == 0; }));
    Quorvane_DlgComposite& editor = rig.window->AssignmentEditor();
    CPngButton* key = rig.window->Button(kKeyA);
    const QImage before = key->PieceOf(CPngButton::Face::kNormal);
    // Should the editor open after all, it is closed again rather than waiting here.
    QTimer guard;
    guard.setInterval(2000);
    QObject::connect(&guard, &QTimer::timeout, [&] { editor.CloseIfOpen(); });
    guard.start();
    const std::string file = SkinFile(rig, GetParam().file);
    for (int click = 1; click <= 2; ++click) {
        QTest::mouseClick(key, Qt::LeftButton);
        EXPECT_EQ(editor.OpenCount(), 0) << "click " << click;
        ASSERT_EQ(rig.prompter.messages.size(), static_cast<qsizetype>(click));
        EXPECT_EQ(rig.prompter.messages.back(), Told(rig, "SKIN_DIALOG_ERROR", file));
    }
    EXPECT_TRUE(rig.window->isVisible());
    EXPECT_EQ(key->PieceOf(CPngButton::Face::kNormal), before) << "the key is not left lit";
    EXPECT_TRUE(rig.exitCodes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, EditorBrokenSkin,
    ::testing::Values(BrokenFile{"background_missing", "composite_back.jpg", Remove},
                      BrokenFile{"shape_cut_short", "composite_mask.bmp", CutShort},
                      BrokenFile{"key_hover_missing", "key_over.jpg", Remove},
                      BrokenFile{"macro_disabled_not_a_picture", "macro_disable.jpg", NotAPicture},
                      BrokenFile{"function_pressed_cut_short", "function_down.jpg", CutShort},
                      BrokenFile{"layout_missing", "Composite.ini", Remove}),
    CaseName);

TEST(ProfileManagerBrokenSkin, OpeningNamesTheFile) {
    WindowRig rig(Breaking({"normal_missing", "Profile_normal.jpg", Remove}));
    rig.Init();
    ASSERT_TRUE(rig.WaitReady());
    EXPECT_FALSE(rig.window->ProfileManager().PrepareOpen());
    ASSERT_EQ(rig.prompter.messages.size(), 1);
    EXPECT_EQ(rig.prompter.messages[0],
              Told(rig, "SKIN_DIALOG_ERROR", SkinFile(rig, "Profile_normal.jpg")));
    EXPECT_EQ(rig.window->ProfileManager().OpenCount(), 0);
}

// ---- A skin folder of another version: the window comes up, says what does not fit, and
// its buttons take every state without a crash.

void EditText(const fs::path& file, const std::function<std::string(std::string)>& change) {
    const std::string text = change(ReadText(file));
    std::ofstream(file, std::ios::trunc | std::ios::binary) << text;
}

// The layout without the lines of these keys.
std::function<void(const fs::path&)> DropKeys(std::vector<std::string> keys) {
    return [keys](const fs::path& skins) {
        EditText(skins / "Main.ini", [&](std::string text) {
            for (const std::string& key : keys) {
                const std::size_t at = text.find("\n" + key + "=");
                const std::size_t end = text.find('\n', at + 1);
                text.erase(at, end - at);
            }
            return text;
        });
    };
}

std::function<void(const fs::path&)> SetKey(std::string key, std::string value) {
    return [key, value](const fs::path& skins) {
        EditText(skins / "Main.ini", [&](std::string text) {
            const std::size_t at = text.find("\n" + key + "=") + 1;
            const std::size_t end = text.find('\n', at);
            return text.replace(at, end - at, key + "=" + value);
        });
    };
}

std::function<void(const fs::path&)> AppendLines(std::string lines) {
    return [lines](const fs::path& skins) {
        EditText(skins / "Main.ini", [&](std::string text) { return text + lines; });
    };
}

std::function<void(const fs::path&)> PictureOfSize(std::string file, int width, int height) {
    return [file, width, height](const fs::path& skins) {
        QImage picture(width, height, QImage::Format_RGB32);
        picture.fill(QColor(0x30, 0x60, 0x90));
        ASSERT_TRUE(picture.save(QString::fromStdString((skins / file).string()), "JPG"));
    };
}

struct OtherVersion {
    const char* name;
    std::function<void(const fs::path& skins)> change;
    std::vector<std::string> said;  // what standard error must say; nothing about the skin
                                    // when empty
};

std::string VersionName(const ::testing::TestParamInfo<OtherVersion>& info) {
    return info.param.name;
}

class OtherSkinVersion : public ::testing::TestWithParam<OtherVersion> {};

TEST_P(OtherSkinVersion, TheWindowComesUpAndSaysWhatDoesNotFit) {
    RigOptions options;
    options.skinChange = GetParam().change;
    WindowRig rig(options);
    const std::string said = rig.InitSaying();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(rig.WaitReady());
    ASSERT_TRUE(rig.WaitFor([&] { return rig.window->isVisible(); }));
    for (const std::string& part : GetParam().said) {
        EXPECT_NE(said.find(part), std::string::npos) << part << " not in: " << said;
    }
    if (GetParam().said.empty()) {
        EXPECT_EQ(said.find(rig.context->paths.skinDir.string()), std::string::npos) << said;
    }
    // Every button in every state: hovered, pressed and drawn.
    for (CPngButton* button : rig.window->findChildren<CPngButton*>()) {
        QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), button->mapToGlobal(QPointF(1, 1)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(button, &move);
        button->setDown(true);
        (void)button->grab();
        button->setDown(false);
    }
    EXPECT_FALSE(rig.window->grab().isNull());
}

INSTANTIATE_TEST_SUITE_P(
    Skins, OtherSkinVersion,
    ::testing::Values(
        OtherVersion{"layout_lacks_keys",
                     DropKeys({"KEY_01E", "CONTROL_HELP"}),
                     {"Main.ini gives no place for 2 controls", "CONTROL_HELP, KEY_01E"}},
        OtherVersion{"layout_has_keys_of_its_own",
                     AppendLines("CONTROL_RETIRED=10,10,20,20\n[OLDSECTION]\nKEY_01E=1,2\n"),
                     {}},
        OtherVersion{"unreadable_rectangle",
                     SetKey("CONTROL_OK", "left,bottom"),
                     {"gives no place for 1 controls, which stay off: CONTROL_OK"}},
        OtherVersion{"control_beyond_the_window",
                     SetKey("CONTROL_HELP", "5000,10,28,28"),
                     {"places 1 controls beyond its window, which are cut off: CONTROL_HELP"}},
        OtherVersion{"state_picture_smaller",
                     PictureOfSize("main_over.jpg", 600, 200),
                     {"main_over.jpg is 600 x 200 pixels, its window 1332 x 484"}},
        OtherVersion{"state_picture_larger",
                     PictureOfSize("main_disable.jpg", 1600, 700),
                     {"main_disable.jpg is 1600 x 700 pixels, its window 1332 x 484"}},
        OtherVersion{"background_smaller",
                     PictureOfSize("main_back.jpg", 800, 300),
                     {"main_normal.jpg is 1332 x 484 pixels, its window 800 x 300",
                      "controls beyond its window"}}),
    VersionName);

// ---- The program itself: a failure's exit code, and the file on standard error.

// The program and its data files in a folder of the test's, so that it finds the skin copied
// there beside itself, as an installed copy would.
class ProgramCopy : public ::testing::Test {
  protected:
    void SetUp() override {
        const fs::path runtime(Q804_RUNTIME_DIR);
        fs::create_directories(dir_ / "program");
        for (const auto& entry : fs::directory_iterator(runtime)) {
            const std::string name = entry.path().filename().string();
            if (name == "Skins" || name == "Help" || name.starts_with("Lang")) {
                fs::copy(entry.path(), dir_ / "program" / name, fs::copy_options::recursive);
            }
        }
        // A link where the file system allows one: the program is large.
        std::error_code linked;
        fs::create_hard_link(runtime / "q804-config", Program(), linked);
        if (linked) {
            fs::copy_file(runtime / "q804-config", Program());
        }
        fs::create_directory(dir_ / "runtime");
        fs::permissions(dir_ / "runtime", fs::perms::owner_all);
        env_ = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
            env_.insert(name, QString::fromStdString((dir_ / name).string()));
        }
        env_.insert("XDG_RUNTIME_DIR", QString::fromStdString((dir_ / "runtime").string()));
        env_.insert("Q804_SHELL_LOG", QString::fromStdString((dir_ / "shell.log").string()));
        env_.insert("QT_QPA_PLATFORM", "offscreen");
    }

    fs::path Program() const { return dir_ / "program" / "q804-config"; }
    fs::path Skins() const { return dir_ / "program" / "Skins"; }

    void Start(QProcess& process, const QStringList& arguments) {
        process.setProcessEnvironment(env_);
        process.start(QString::fromStdString(Program().string()), arguments);
        ASSERT_TRUE(process.waitForStarted(kProcessTimeoutMs));
    }

    TempDir dir_;
    QProcessEnvironment env_;
};

struct ProgramCase {
    const char* name;
    const char* file;
    void (*breakIt)(const fs::path&);
};

// Each start runs its arrival on the simulated keyboard, which would reach the window's
// controls if the keyboard came up before them: the program must end with the message and
// exit code 1 every time, never by a signal.
TEST_F(ProgramCopy, AnUnusableMainSkinFileEndsTheProgramWithAFailureNamingTheFile) {
    const ProgramCase cases[] = {
        {"background missing", "main_back.jpg", Remove},
        {"background 1 GB", "main_back.jpg", OneGigabyte},
        {"background claims 65500 x 65500", "main_back.jpg", ClaimsHugeSize},
        {"layout 1 GB", "Main.ini", OneGigabyte},
        {"hover picture cut short", "main_over.jpg", CutShort},
        {"shape not a picture", "main_mask.bmp", NotAPicture}};
    constexpr int kStarts = 3;
    for (const ProgramCase& c : cases) {
        const fs::path file = Skins() / c.file;
        const fs::path kept = dir_ / "kept";
        fs::copy_file(file, kept, fs::copy_options::overwrite_existing);
        c.breakIt(file);
        for (int start = 1; start <= kStarts; ++start) {
            SCOPED_TRACE(std::string(c.name) + ", start " + std::to_string(start));
            QProcess program;
            Start(program, {"--simulate"});
            ASSERT_TRUE(program.waitForFinished(kProcessTimeoutMs));
            EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "ended by a signal";
            EXPECT_EQ(program.exitCode(), 1);
            const QString error = QString::fromUtf8(program.readAllStandardError());
            EXPECT_TRUE(error.contains("the main window cannot start")) << error.toStdString();
            EXPECT_TRUE(error.contains(QString::fromStdString(file.string())))
                << error.toStdString();
        }
        fs::copy_file(kept, file, fs::copy_options::overwrite_existing);
    }
}

TEST_F(ProgramCopy, AnIntactCopyStartsAndEndsWithSuccess) {
    QProcess program;
    Start(program, {"--simulate"});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return fs::exists(dir_ / "shell.log") &&
                   ReadText(dir_ / "shell.log").find("tray 141\n") != std::string::npos;
        },
        kProcessTimeoutMs))
        << program.readAllStandardError().toStdString();
    QProcess kill;
    Start(kill, {"/Kill"});
    ASSERT_TRUE(kill.waitForFinished(kProcessTimeoutMs));
    ASSERT_TRUE(program.waitForFinished(kProcessTimeoutMs));
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_FALSE(program.readAllStandardError().contains("cannot start"));
}

}  // namespace
}  // namespace q804::testing
