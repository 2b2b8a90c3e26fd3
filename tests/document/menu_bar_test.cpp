// The menu bar on Qt's offscreen platform: the menus its buttons open, the port, channel and
// program entries, the commands the main window carries out, copy and paste beside a focused
// text field, and the keys that send commands while a text field has the focus.
#include "document/menu_bar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QtTest/QTest>
#include <filesystem>
#include <vector>

#include "controls/control_host.h"
#include "controls/mbmp_button.h"
#include "document/control_ids.h"
#include "document/edit_command_ids.h"
#include "document/file_commands.h"
#include "document/menu_accelerators.h"
#include "document/setup_files.h"
#include "document/timer_setting.h"
#include "engine_fixture.h"
#include "fake_panel.h"
#include "platform/gui/dialogs.h"

namespace {

using platform::MenuItem;
using platform::PopupMenu;

// Writes down every menu shown and chooses the entry it is told to (0: none).
class MenuDialogs : public platform::Dialogs {
public:
    // Each menu shown, with its owner and the screen position it opened at.
    struct Shown {
        QWidget* owner;
        PopupMenu menu;
        int x, y;
    };
    std::vector<Shown> shown;
    std::vector<std::string> messages;
    // The command that trackPopupMenu returns; 0 acts as closing the menu without a choice.
    int choose = 0;

    int messageBox(QWidget*, const std::string& text, const std::string&) override {
        messages.push_back(text);
        return platform::IDOK;
    }
    std::optional<platform::Color> chooseColor(QWidget*, platform::Color,
                                               std::array<platform::Color, 16>&) override {
        return std::nullopt;
    }
    // Returns choose whatever the menu holds, so a test can choose an id the menu lacks.
    int trackPopupMenu(QWidget* owner, const PopupMenu& menu, int x, int y) override {
        shown.push_back({owner, menu, x, y});
        return choose;
    }
};

// A host that does nothing, enough for SetupFiles to be built.
class NoFileHost : public SetupFileHost {
public:
    WindowPlacement windowPlacement() const override { return {}; }
    void refreshAfterRead(CSetupDoc&, const SetupFileContents&) override {}
    void showTitle(const CSetupDoc&) override {}
};

// Saves where it is told to; asks nothing else.
class SaveToDialogs : public SetupFileDialogs {
public:
    // Leaving this empty makes Save As return no file name.
    std::optional<std::string> saveAs;
    // The answer is always Cancel, so no test here discards or saves a setup through the question.
    SaveChangesAnswer askSaveChanges(const std::string&) override {
        return SaveChangesAnswer::cancel;
    }
    std::optional<std::string> chooseFileToOpen() override { return std::nullopt; }
    std::optional<std::string> chooseFileToSave(const std::string&) override { return saveAs; }
    void showNote(const std::string&) override {}
    void giveFocusBack() override {}
};

class MenuBarTest : public ::testing::Test {
protected:
    // Members are initialised in declaration order, so e, the editor, the file host and file
    // dialogs all exist before files is built, and files exists before bar.
    MenuBarTest()
        : files(e.setup, fileHost, fileDialogs), bar(e.setup, editor, e.engine, *e.timer, files) {}

    // The dialogs are installed before the bar is created and attached, so every menu it opens is
    // recorded; modified and the MIDI log are reset last, so nothing these setup steps changed
    // counts in a test.
    void SetUp() override {
        platform::setDialogs(&dialogs);
        window.resize(400, 200);
        window.move(50, 60);
        window.show();
        editor.attach(&panel, &e.setup, nullptr, &e.engine);
        // The bar's top-left corner is at (22, 4) in the window, which the rectangle check below
        // relies on.
        bar.Create(22, 4, &window);
        bar.attach();
        // Commands the bar hands to the window are only recorded here.
        bar.setWindowCommands([this](int id) { windowCommands.push_back(id); });
        e.setup.modified = 0;
        e.midi.clearMessages();
    }
    void TearDown() override { platform::setDialogs(nullptr); }

    // The menu shown last.
    const PopupMenu& lastMenu() {
        EXPECT_FALSE(dialogs.shown.empty());
        return dialogs.shown.back().menu;
    }
    // Messages sent to the device as (device, status, data1, data2).
    std::vector<std::vector<int>> sentTo() const {
        std::vector<std::vector<int>> out;
        for (const auto& m : e.midi.messages()) {
            out.push_back({m.deviceId, m.status, m.data1, m.data2});
        }
        return out;
    }
    // The field takes the keyboard focus as when the user clicks into it.
    void focus(QLineEdit& field) {
        field.show();
        QApplication::setActiveWindow(&window);
        field.setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(field.hasFocus());
    }

    SimulatedEngine e;
    FakePanel panel;
    CSetupEditor editor;
    NoFileHost fileHost;
    SaveToDialogs fileDialogs;
    SetupFiles files;
    MenuDialogs dialogs;
    ControlHost window;
    CMenuBar bar;
    std::vector<int> windowCommands;
};

// The size check relies on the ids running File, Edit, MIDI in order, each click adding exactly
// one menu.
TEST_F(MenuBarTest, EachButtonOpensItsMenuBelowItselfInTheMainWindow) {
    struct Case {
        int button, firstEntry;
    };
    for (const Case c :
         {Case{FILE_MENU_BUTTON_ID, ID_OPEN_SETUP}, Case{EDIT_MENU_BUTTON_ID, CMD_UNDO},
          Case{MIDI_MENU_BUTTON_ID, CMD_POLYPHONIC}}) {
        bar.OnCommand(c.button);
        ASSERT_EQ(dialogs.shown.size(),
                  static_cast<std::size_t>(c.button - FILE_MENU_BUTTON_ID + 1));
        const auto& shown = dialogs.shown.back();
        EXPECT_NE(findMenuItem(shown.menu, c.firstEntry), nullptr) << c.button;
        EXPECT_EQ(shown.owner, &window);
        const platform::Rect r = bar.GetButton(c.button)->GetRect();
        // The menu opens at the button's bottom-left corner, mapped to screen coordinates.
        EXPECT_EQ(QPoint(shown.x, shown.y), window.mapToGlobal(QPoint(r.left, r.bottom)));
    }
    // The three buttons sit side by side, 18 pixels apart; the bar is the rectangle round them.
    EXPECT_EQ(bar.GetButton(EDIT_MENU_BUTTON_ID)->GetRect().left, 40);
    // File sits at 22, Edit at 40 and MIDI at 58; adding the 16-pixel button width gives a right
    // edge of 74, and 4 + 15 = 19 gives the bottom edge.
    EXPECT_EQ(bar.GetRect(), (platform::Rect{22, 4, 58 + 16, 4 + 15}));
}

TEST_F(MenuBarTest, ButtonColoursFollowTheBaseColour) {
    // File uses the light base on its shade, MIDI the reverse, and Edit the face colours, all
    // taken from the scheme built from this colour.
    bar.applyMenuColors(platform::Rgb(40, 90, 160));
    const ColorScheme& s = bar.GetColorScheme();
    EXPECT_EQ(bar.GetButton(FILE_MENU_BUTTON_ID)->GetForeColor(), s.baseLight);
    EXPECT_EQ(bar.GetButton(FILE_MENU_BUTTON_ID)->GetBackColor(), s.baseShade);
    EXPECT_EQ(bar.GetButton(EDIT_MENU_BUTTON_ID)->GetForeColor(), s.face);
    EXPECT_EQ(bar.GetButton(EDIT_MENU_BUTTON_ID)->GetBackColor(), s.faceShadow);
    EXPECT_EQ(bar.GetButton(MIDI_MENU_BUTTON_ID)->GetForeColor(), s.baseShade);
    EXPECT_EQ(bar.GetButton(MIDI_MENU_BUTTON_ID)->GetBackColor(), s.baseLight);
}

TEST_F(MenuBarTest, AChosenPortIsOpenedAndMarkedInTheNextMenu) {
    dialogs.choose = 901;  // "Synth B"
    EXPECT_TRUE(bar.showPopupMenu(MIDI_MENU, 10, 20));
    EXPECT_EQ(e.setup.midiOut.deviceId, 1);
    EXPECT_EQ(e.setup.midiOut.portName, "Synth B");
    EXPECT_EQ(e.setup.modified, 1);

    dialogs.choose = 0;
    // A menu closed without a choice returns false and changes nothing.
    EXPECT_FALSE(bar.showPopupMenu(MIDI_MENU, 10, 20));
    EXPECT_TRUE(findMenuItem(lastMenu(), 901)->checked);
    EXPECT_FALSE(findMenuItem(lastMenu(), MIDI_MAPPER_ITEM)->checked);

    bar.OnCommand(MIDI_MAPPER_ITEM);
    EXPECT_EQ(e.setup.midiOut.deviceId, MIDI_MAPPER_ID);
    // An entry beyond the devices listed is no command.
    e.setup.modified = 0;
    bar.OnCommand(902);
    EXPECT_EQ(e.setup.midiOut.deviceId, MIDI_MAPPER_ID);
    EXPECT_EQ(e.setup.modified, 0);
}

TEST_F(MenuBarTest, LeavingAPortOrChannelWhilePlayingEndsTheNotesThere) {
    struct Case {
        const char* what;
        int command;
        bool playing;
    };
    // Stopped cases check that no all-notes-off goes out when nothing can be sounding.
    const Case cases[] = {
        {"port, playing", 900, true},
        {"channel, playing", CHANNEL_ITEM_BASE + 3, true},
        {"port, stopped", 900, false},
        {"channel, stopped", CHANNEL_ITEM_BASE + 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts on the mapper with channel entry 5, so the expected message goes to
        // MIDI_MAPPER_ID, the port being left.
        bar.OnCommand(MIDI_MAPPER_ITEM);
        bar.OnCommand(CHANNEL_ITEM_BASE + 5);
        if (c.playing) {
            e.engine.startPlayback();
            // Two steps make the engine play before the port or channel is left.
            e.runSteps(2);
        }
        e.midi.clearMessages();
        bar.OnCommand(c.command);
        const std::vector<int> allNotesOff{MIDI_MAPPER_ID, 0xB0 + 4, 123, 0};
        const auto sent = sentTo();
        EXPECT_EQ(std::count(sent.begin(), sent.end(), allNotesOff), c.playing ? 1 : 0);
        EXPECT_EQ(e.setup.modified, 1);
        if (c.command == 900) {
            EXPECT_EQ(e.setup.midiOut.deviceId, 0);
        } else {
            EXPECT_EQ(e.setup.midiOut.channel, 3);
        }
        // Stopping here makes the next case start stopped.
        e.engine.stopPlayback();
    }
}

TEST_F(MenuBarTest, TheProgramMenuSetsTheStripsProgramWithoutASnapshot) {
    struct Case {
        int choice, program;
        bool shift;
    };
    // The -1 of the no-program entry and a Shift case are both covered.
    for (const Case c :
         {Case{PROGRAM_ITEM_BASE + 42, 42, false}, Case{PROGRAM_NONE_ITEM, -1, false},
          Case{PROGRAM_ITEM_BASE + 7, 7, true}}) {
        // Every strip is reset to 64 and the panel refreshed, so each case starts from a known
        // program and a matching column.
        for (CSample& s : e.setup.measures[0].samples) {
            s.program = 64;
        }
        editor.refreshStrips(0);
        e.setup.modified = 0;
        panel.shift = c.shift;
        dialogs.choose = c.choice;
        bar.openProgramMenu(3);
        EXPECT_EQ(e.setup.measures[0].samples[3].program, c.program);
        EXPECT_EQ(panel.columns[3].program, c.program);
        // With Shift the shown samples follow by the same difference.
        EXPECT_EQ(e.setup.measures[0].samples[5].program, c.shift ? 64 + c.program - 64 : 64);
        EXPECT_EQ(e.setup.modified, 1);
        // An undo index of -1 means no undo snapshot was taken.
        EXPECT_EQ(e.setup.undoMeasureIndex, -1);
    }
    // The menu opened for strip 3 marked that strip's program at the time.
    EXPECT_TRUE(findMenuItem(dialogs.shown.back().menu, PROGRAM_ITEM_BASE + 64)->checked);
}

TEST_F(MenuBarTest, TheWindowCarriesOutColourAboutAndExit) {
    struct Case {
        int command;
        int modified;
    };
    // Only the colour change is expected to mark the setup as modified.
    for (const Case c : {Case{CMD_CHANGE_COLOR, 1}, Case{CMD_ABOUT, 0}, Case{ID_EXIT_PROGRAM, 0}}) {
        e.setup.modified = 0;
        windowCommands.clear();
        bar.OnCommand(c.command);
        EXPECT_EQ(windowCommands, std::vector<int>{c.command});
        EXPECT_EQ(e.setup.modified, c.modified) << c.command;
    }
}

TEST_F(MenuBarTest, SaveIsOfferedAfterAnEditAndNotRightAfterASave) {
    // Opens the File menu and reports whether its Save entry is enabled.
    const auto saveOffered = [&] {
        bar.OnCommand(FILE_MENU_BUTTON_ID);
        return findMenuItem(lastMenu(), ID_SAVE_SETUP)->enabled;
    };
    EXPECT_FALSE(saveOffered());
    bar.OnCommand(CMD_RANDOMIZE);
    EXPECT_TRUE(saveOffered());

    const auto dir = std::filesystem::temp_directory_path() / "thrumbleworx-menu-bar-save";
    std::filesystem::create_directories(dir);
    // Save As writes to this path, after which Save is offered again only once a new edit follows.
    fileDialogs.saveAs = (dir / "saved.ozk").string();
    bar.OnCommand(ID_SAVE_SETUP_AS);
    EXPECT_FALSE(saveOffered());
    bar.OnCommand(CMD_SHIFT_LEFT);
    EXPECT_TRUE(saveOffered());
    std::filesystem::remove_all(dir);
}

TEST_F(MenuBarTest, TheTimerChoiceIsKeptForTheNextStart) {
    // Two rounds check the loaded setting after one command and after two.
    for (int round = 0; round < 2; ++round) {
        bar.OnCommand(CMD_USE_HIRES_TIMER);
        CSetupDoc next;
        // 2 is a starting value the loader has to replace with the stored choice.
        next.useHighResTimer = 2;
        loadTimerSetting(next, *e.timer);
        EXPECT_EQ(next.useHighResTimer, e.setup.useHighResTimer) << "round " << round;
    }
    // The timer choice is stored apart from the setup, so the setup stays unmodified.
    EXPECT_EQ(e.setup.modified, 0);
}

// Copy and Paste beside a text field with the keyboard focus.
TEST_F(MenuBarTest, ASelectedTextIsCopiedInsteadOfTheMeasure) {
    QLineEdit field(&window);
    field.setText("C E G");
    focus(field);
    QApplication::clipboard()->setText("before");

    // Selects one character at index 2, the "E" of "C E G".
    field.setSelection(2, 1);
    bar.OnCommand(CMD_COPY_MEASURE);
    EXPECT_EQ(QApplication::clipboard()->text(), "E");
    // Format 0 means no measure is on the clipboard, so the copy went to the text field.
    EXPECT_EQ(bar.availableClipboardFormat(), 0);

    // Without a selection the measure is copied.
    field.deselect();
    bar.OnCommand(CMD_COPY_MEASURE);
    EXPECT_NE(bar.availableClipboardFormat(), 0);
}

TEST_F(MenuBarTest, PasteTakesAMeasureBeforeTextAndTextOtherwise) {
    QLineEdit field(&window);
    focus(field);
    fillNewSetup(e.setup);
    // The measure length is set before the copy, so the copied and pasted measure covers 16
    // samples.
    e.setup.measureLength = 16;

    // Text on the clipboard: the field pastes it and the setup stays as it was.
    QApplication::clipboard()->setText("typed");
    // The measure before any edit, to compare with after the paste.
    const CMeasure before = e.setup.measures[e.setup.editMeasure];
    bar.OnCommand(CMD_PASTE_MEASURE);
    EXPECT_EQ(field.text(), "typed");
    EXPECT_EQ(e.setup.modified, 0);

    // A measure on the clipboard is pasted into the setup, not into the field.
    bar.OnCommand(CMD_COPY_MEASURE);
    // Changed after the copy, so getting the copied value back proves that the paste wrote the
    // measure.
    e.setup.measures[e.setup.editMeasure].samples[0].velocity = 3;
    bar.OnCommand(CMD_PASTE_MEASURE);
    EXPECT_EQ(field.text(), "typed");
    EXPECT_EQ(e.setup.measures[e.setup.editMeasure].samples[0], before.samples[0]);
    EXPECT_EQ(e.setup.modified, 1);
}

TEST(Accelerators, EachKeySendsItsCommandWithExactlyItsModifiers) {
    const auto ctrl = Qt::ControlModifier;
    const auto shift = Qt::ShiftModifier;
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        int command;
    };
    // A command needs exactly its modifiers; the keypad modifier on an arrow key does not count as
    // extra, and 0 means no command.
    const Case cases[] = {
        {Qt::Key_C, ctrl, CMD_COPY_MEASURE},
        {Qt::Key_E, ctrl, CMD_EXPAND_VISIBLE},
        {Qt::Key_K, ctrl, CMD_KILL_ALL_SOUND},
        {Qt::Key_M, ctrl, CMD_MUTE},
        {Qt::Key_O, ctrl, ID_OPEN_SETUP},
        {Qt::Key_P, ctrl, CMD_POLYPHONIC},
        {Qt::Key_Q, ctrl, ID_EXIT_PROGRAM},
        {Qt::Key_R, ctrl, CMD_RANDOMIZE},
        {Qt::Key_S, ctrl, ID_SAVE_SETUP},
        {Qt::Key_V, ctrl, CMD_PASTE_MEASURE},
        {Qt::Key_V, ctrl | shift, CMD_PASTE_VISIBLE},
        {Qt::Key_F12, {}, CMD_CHANGE_COLOR},
        {Qt::Key_Left, ctrl, CMD_SHIFT_LEFT},
        {Qt::Key_Right, ctrl | Qt::KeypadModifier, CMD_SHIFT_RIGHT},
        {Qt::Key_Z, ctrl, CMD_UNDO},
        // No command: a missing or extra modifier, or a key without one.
        {Qt::Key_C, {}, 0},
        {Qt::Key_V, ctrl | Qt::AltModifier, 0},
        {Qt::Key_Z, ctrl | shift, 0},
        {Qt::Key_F12, ctrl, 0},
        {Qt::Key_Left, {}, 0},
        {Qt::Key_A, ctrl, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(acceleratorCommand(c.key, c.modifiers), c.command)
            << "key " << c.key << ", modifiers " << c.modifiers.toInt();
    }
}

}  // namespace
