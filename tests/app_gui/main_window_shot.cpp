// q804-config-shot: renders the main window as it opens when the simulated keyboard
// arrives, offscreen, into a PNG file (the screenshot in docs/screenshots). With --marks a
// few keys carry assignments first, so the latched look of assigned keys shows. With
// --lighting the lighting view is switched on and an effect set up through the panel's own
// controls; with --per-key the per-key effect is chosen and five keys painted by clicking.
// With --profiles the profile manager is shown instead, its rows made through its own
// buttons: three named setups, the first one active, and a fourth file kept in the list.
//   q804-config-shot [--marks | --lighting | --per-key | --profiles] <out.png>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QtTest/QTest>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "tests/app_gui/window_rig.h"
#include "tests/support/arranged_store.h"
#include "tests/ui_skin/qt_test_app.h"
#include "ui/editors/composite_dialog.h"
#include "ui/main/keyboard_view.h"
#include "ui/main/lighting_controller.h"
#include "ui/main/lighting_panel.h"
#include "ui/main/profile_dialog.h"
#include "ui/skin/bitmap_slider.h"
#include "ui/skin/report_ctrl.h"
#include "ui/skin/skin_color_btn.h"

namespace {

// Caps Lock disabled, F1 and G1 on Play/Pause, in profile 0.
void AssignSomeKeys(q804::testing::WindowRig& rig) {
    using q804::model::AssignmentType;
    const std::pair<int, AssignmentType> assignments[] = {{0x3A, AssignmentType::kDisabled},
                                                          {0x3B, AssignmentType::kMedia},
                                                          {256, AssignmentType::kMedia}};
    {
        auto lock = rig.context->session().store().working.Lock();
        for (const auto& [slot, type] : assignments) {
            q804::model::AssignmentEntry entry =
                rig.context->session().store().working.EntryAt(0, slot);
            entry.type = static_cast<std::uint16_t>(type);
            entry.value = type == AssignmentType::kMedia ? 1 : 0;
            q804::testing::ArrangedStore(rig.context->session()).working.SetEntry(0, slot, entry);
        }
    }
    rig.window->AssignmentEditor().RefreshAllKeyTooltips();
    rig.window->MarkChanged();
}

void Click(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

void SelectEffect(q804::LightingPanel& panel, int code) {
    panel.EffectList().setCurrentIndex(panel.EffectList().findData(code));
}

// The lighting view on, "Wave" (effect 1) at brightness 5, slow, right to left, in one colour.
void SetUpLighting(q804::testing::WindowRig& rig) {
    q804::LightingPanel& panel = rig.window->Panel();
    Click(panel.Control(q804::LightingPanel::kIdViewSwitch));
    rig.window->Lighting().WaitIdle();
    SelectEffect(panel, 1);
    Click(panel.Control(q804::LightingPanel::kIdBrightnessUp));
    Click(panel.Control(q804::LightingPanel::kIdSecondDirection));
    panel.Picker(q804::LightingPanel::kIdColourA).Choose(q804::lighting::MakeColour(0, 160, 255));
    rig.window->Lighting().WaitIdle();
}

// The per-key effect with W, A, S, D and Space painted orange on the mode's base colour.
void PaintSomeKeys(q804::testing::WindowRig& rig) {
    q804::LightingPanel& panel = rig.window->Panel();
    Click(panel.Control(q804::LightingPanel::kIdViewSwitch));
    rig.window->Lighting().WaitIdle();
    SelectEffect(panel, q804::lighting::kPerKeyEffect);
    panel.Picker(q804::LightingPanel::kIdPaintColour)
        .Choose(q804::lighting::MakeColour(255, 120, 0));
    Click(panel.Control(q804::LightingPanel::kIdBrushTool));
    rig.window->Lighting().WaitIdle();
    for (int key : {0x11, 0x1E, 0x1F, 0x20, 0x39}) {  // W, A, S, D, Space
        for (const q804::model::KeyButtonRow& row : q804::model::kKeyButtonOrder) {
            if (row.code == key) {
                Click(rig.window->Keyboard().Button(row.button));
            }
        }
    }
    rig.window->Lighting().WaitIdle();
}

// The profile manager with "Work", "Game" and "Stream" for the three profiles, "Work" active,
// and "Tournament" kept in the list; "Game" is selected.
q804::CQuorvane_DlgProfile* SetUpProfiles(q804::testing::WindowRig& rig) {
    using Manager = q804::CQuorvane_DlgProfile;
    Manager& dialog = rig.window->ProfileManager();
    if (!dialog.PrepareOpen()) {
        return nullptr;
    }
    dialog.show();
    auto click = [&](int id) { static_cast<QAbstractButton*>(dialog.Control(id))->click(); };
    rig.prompter.yesNoAnswer = true;  // the working file's rows go
    while (dialog.List().GetItemCount() > 0) {
        dialog.List().SelectItem(0);
        click(Manager::kIdDelete);
    }
    const std::filesystem::path folder = rig.context->perUser.folder;
    for (const char* name : {"Work", "Game", "Stream", "Tournament"}) {
        rig.prompter.fileToSave =
            QString::fromStdString((folder / (std::string(name) + ".fwc")).string());
        click(Manager::kIdAdd);
    }
    dialog.List().SetItemChecked(0, true);
    if (!dialog.ApplyChanges()) {
        return nullptr;
    }
    dialog.List().SelectItem(1);
    return &dialog;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string_view option = argc == 3 ? std::string_view(argv[1]) : std::string_view();
    const bool marks = option == "--marks";
    const bool lighting = option == "--lighting";
    const bool perKey = option == "--per-key";
    const bool profiles = option == "--profiles";
    if (argc != 2 && !marks && !lighting && !perKey && !profiles) {
        std::fprintf(stderr,
                     "usage: q804-config-shot [--marks | --lighting | --per-key | --profiles] "
                     "<out.png>\n");
        return 2;
    }
    const char* out = argv[argc - 1];
    q804::testing::WindowRig rig;
    rig.lockStates.states = {false, true, false};  // Num Lock on, as on most desktops
    if (!rig.window->Init()) {
        std::fprintf(stderr, "q804-config-shot: the window did not start\n");
        return 1;
    }
    if (!rig.WaitFor([&] { return rig.window->isVisible() && !rig.window->Busy(); })) {
        std::fprintf(stderr, "q804-config-shot: the window did not open\n");
        return 1;
    }
    if (marks) {
        AssignSomeKeys(rig);
    } else if (lighting) {
        SetUpLighting(rig);
    } else if (perKey) {
        PaintSomeKeys(rig);
    }
    QWidget* shown = rig.window.get();
    if (profiles) {
        shown = SetUpProfiles(rig);
        if (shown == nullptr) {
            std::fprintf(stderr, "q804-config-shot: the profile manager did not open\n");
            return 1;
        }
    }
    QTest::qWait(300);  // the busy picture's delayed hide and the last repaints
    const QImage shot = q804::testing::ShapedShot(*shown);
    if (!shot.save(QString::fromLocal8Bit(out), "PNG")) {
        std::fprintf(stderr, "q804-config-shot: cannot write %s\n", out);
        return 1;
    }
    return 0;
}
