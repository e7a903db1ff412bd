/*
 * A gtest fixture that opens the assignment editor against the simulated keyboard's session, with
 * every main-window and desktop call routed into lambdas that record into the fixture's vectors or
 * read its state fields. The constructor starts the Qt test application, loads the language tables
 * and installs a new default store before any dialog exists. Dialog() builds the dialog once, from
 * Services(), on first use, so a subclass that replaces the language must do it before then. The
 * recording lambdas read their fields when called, so answerYes, bank or keyRect can change while
 * the dialog is open.
 */
#include "tests/editors_gui/editor_fixture.h"

#include <QAbstractButton>
#include <QTest>

#include "tests/ui_skin/qt_test_app.h"

namespace q804::testing {

EditorFixture::EditorFixture() : settings(SettingsKey::Open(dir / "config")) {
    // The test application comes up before the language tables are loaded and before any dialog
    // can be made.
    TestApp();
    // English texts, so that the assertions read plainly.
    language.emplace(Q804_RUNTIME_DIR, settings, 0x0409);
    store.InstallNewDefaultStore();
}

EditorFixture::~EditorFixture() {
    // dialog_ exists only if a test called Dialog(); it is closed while the session, store and
    // language it was wired to are still alive.
    if (dialog_) {
        dialog_->CloseIfOpen();
    }
}

EditorServices EditorFixture::Services() {
    // Dereferences the optional language, which the constructor always fills; the dialog is wired
    // to whichever tables it holds at this moment.
    EditorServices services{
        .session = *rig.session,
        .store = store,
        .language = *language,
        .paintHooks = hooks,
        .skinDir = std::filesystem::path(Q804_RUNTIME_DIR) / "Skins",
        .helpDir = std::filesystem::path(Q804_RUNTIME_DIR) / "Help",
    };
    // Each service captures this and reads the fixture's field on every call, so a test may change
    // the answer after the dialog is made.
    services.gBank = [this] { return bank; };
    services.colourSelectMode = [this] { return colourMode; };
    services.keyScreenRect = [this](model::KeyButtonId) { return keyRect; };
    // Counts calls instead of storing a flag, so a test can tell one request from several.
    services.enableMainApply = [this] { ++mainApplyEnabled; };
    services.showKeyLooks = [this](std::span<const model::editor::KeyLook> shown) {
        looks.assign(shown.begin(), shown.end());
    };
    services.highlightKey = [this](model::KeyButtonId button, bool on) {
        highlights.emplace_back(button, on);
    };
    services.showColourSelection = [this](model::KeyButtonId button, bool selected) {
        colourLooks.emplace_back(button, selected);
    };
    services.showMessage = [this](std::string_view key) { messages.emplace_back(key); };
    services.showText = [this](const QString& text) { texts.push_back(text); };
    services.appProfile = &appProfile;
    // Records the question and answers with answerYes as it stands at the time of asking.
    services.askYesNo = [this](const QString& text) {
        questions.push_back(text);
        return answerYes;
    };
    // Reports success without opening anything, so tests see only what was asked.
    services.openUrl = [this](const QUrl& url) {
        openedUrls.push_back(url);
        return true;
    };
    services.startDetached = [this](const QString& program) {
        startedPrograms.push_back(program);
        return true;
    };
    services.findOnScreenKeyboard = [this] { return onScreenKeyboard; };
    return services;
}

Quorvane_DlgComposite& EditorFixture::Dialog() {
    // Made lazily so that tests can adjust language or other wiring in their own constructors
    // first.
    if (!dialog_) {
        dialog_ = std::make_unique<Quorvane_DlgComposite>(Services());
    }
    return *dialog_;
}

void EditorFixture::ShowFor(model::KeyButtonId button) {
    // ASSERT in a helper returns only from the helper; the calling test keeps running after a
    // failure here.
    ASSERT_EQ(Dialog().PrepareOpen(button), Quorvane_DlgComposite::kReady);
    Dialog().show();
    Dialog().activateWindow();
    // Waits for the window to be active so that later key and mouse events reach it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Dialog()));
}

void EditorFixture::Click(int controlId) {
    // Find casts without checking, so controlId must name a button; a missing control gives null
    // and fails here.
    auto* button = Find<QAbstractButton>(controlId);
    ASSERT_NE(button, nullptr) << controlId;
    ASSERT_TRUE(button->isVisible() && button->isEnabled()) << "control " << controlId;
    QTest::mouseClick(button, Qt::LeftButton);
}

void EditorFixture::Put(int profile, model::KeySlot slot, std::uint16_t type, std::uint32_t value,
                        std::u16string text) {
    // Starts from the entry already stored, so fields other than type and value keep their values.
    model::AssignmentEntry entry = store.working.EntryAt(profile, slot);
    entry.type = type;
    entry.value = value;
    store.working.SetEntry(profile, slot, entry, text);
}

void EditorFixture::AddMacro(std::uint16_t id, std::u16string name, std::uint8_t loops) {
    model::MacroRecord macro;
    macro.setId(id);
    macro.setName(name);
    macro.setLoopCount(loops);
    // Four actions of delay, key code and release flag, the same for every macro this adds.
    model::MacroAction actions[] = {{32, 0x01D, 0}, {48, 0x02E, 0}, {20, 0x02E, 1}, {0, 0x01D, 1}};
    macro.setActions(actions);
    // Appended as given: neither the id nor the name is checked against the macros already there.
    store.working.macros().push_back(macro);
}

}  // namespace q804::testing
