// Several main windows in one process, joined through a private folder as running copies are:
// starting and stopping together, Ctrl for one copy alone, the count of copies, a busy built-in
// synth borrowed from the copy that holds it, and the master that may not close while others
// play through its device. Each window plays on simulated time to a recording output of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>

#include "app/main_window.h"
#include "engine/messages.h"
#include "platform/gui/dialogs.h"
#include "platform/midi/recording_midi_output.h"

namespace fs = std::filesystem;

namespace {

class Answers : public platform::Dialogs {
public:
    std::vector<std::string> notes;
    int messageBox(QWidget*, const std::string& text, const std::string&) override {
        notes.push_back(text);
        return platform::IDOK;
    }
    std::optional<platform::Color> chooseColor(QWidget*, platform::Color,
                                               std::array<platform::Color, 16>&) override {
        return std::nullopt;
    }
    int saveChanges(QWidget*, const std::string&) override {
        return platform::SAVE_CHANGES_DONT_SAVE;
    }
};

class CopiesTogether : public ::testing::Test {
protected:
    struct Copy {
        platform::RecordingMidiOutput* midi = nullptr;
        std::unique_ptr<CMainDlg> window;
        CPlayEngine& engine() { return window->engine(); }
        CSetupDoc& setup() { return window->setup(); }
    };

    void SetUp() override {
        platform::setDialogs(&answers);
        char pattern[] = "/tmp/thrumbleworx-copies-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override {
        copies.clear();
        platform::setDialogs(nullptr);
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // A copy that joins the others in `in`; its own output cannot open the built-in synth when
    // `synthBusy`, as when another copy holds it.
    Copy& Open(bool synthBusy = false, const fs::path& in = {}) {
        CMainDlg::Options options;
        options.engine.time = EngineKit::Time::simulated;
        auto output =
            std::make_unique<platform::RecordingMidiOutput>(std::vector<std::string>{"Synth A"});
        if (synthBusy) {
            output->setFailingDevices({platform::kBuiltinSynthId});
        }
        Copy& copy = copies.emplace_back();
        copy.midi = output.get();
        options.engine.output = std::move(output);
        options.registerFileAssociation = false;
        options.baseColor = platform::Rgb(40, 90, 160);
        options.joinCopies = true;
        options.copiesFolder = (in.empty() ? folder : in).string();
        copy.window = std::make_unique<CMainDlg>(std::move(options));
        copy.window->show();
        Settle();
        return copy;
    }

    // Lets every window handle what the others sent it until `done` holds. The deadline is only
    // there to end a test that fails; nothing here depends on how soon a message arrives.
    // Without a condition it runs a few rounds, for what was sent already to be handled.
    static bool Settle(const std::function<bool()>& done = nullptr) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (int round = 0; done || round < 20; ++round) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            if (done && done()) {
                return true;
            }
            if (std::chrono::steady_clock::now() > giveUp) {
                return false;
            }
        }
        return false;
    }

    static void Press(Copy& copy, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(copy.window.get(), key, modifiers);
    }

    Answers answers;
    fs::path folder;
    std::deque<Copy> copies;
};

// Space and the play button alike. Ctrl counts as it came with the key or the click. The
// events are sent straight to the window, not as the window system's, so that the keys the
// application believes held down can differ from those that came with the event, as on a loaded
// machine where Ctrl was let go or pressed before the window handled the event.
TEST_F(CopiesTogether, SpaceOrPlayStartsAndStopsEveryCopyAndWithCtrlOnlyItsOwn) {
    Copy& a = Open();
    Copy& b = Open();
    Copy& c = Open();
    const auto playing = [&](bool x, bool y, bool z) {
        return a.engine().isPlaying() == x && b.engine().isPlaying() == y &&
               c.engine().isPlaying() == z;
    };
    const std::function<void(Copy&, Qt::KeyboardModifiers)> inputs[] = {
        [](Copy& copy, Qt::KeyboardModifiers modifiers) {
            for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
                QKeyEvent key(type, Qt::Key_Space, modifiers, " ");
                QApplication::sendEvent(copy.window.get(), &key);
            }
        },
        [](Copy& copy, Qt::KeyboardModifiers modifiers) {
            const Rect& r = copy.window->panel().GetPlayButton().GetRect();
            const QPointF at((r.left + r.right) / 2, (r.top + r.bottom) / 2);
            const QPointF global = copy.window->mapToGlobal(at);
            QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                              modifiers);
            QApplication::sendEvent(copy.window.get(), &press);
            QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton,
                                Qt::NoButton, modifiers);
            QApplication::sendEvent(copy.window.get(), &release);
        },
    };
    for (const auto& input : inputs) {
        SCOPED_TRACE(&input == &inputs[0] ? "Space" : "play button");
        input(a, {});
        EXPECT_TRUE(Settle([&] { return playing(true, true, true); }));
        input(b, {});
        EXPECT_TRUE(Settle([&] { return playing(false, false, false); }));

        input(c, Qt::ControlModifier);
        EXPECT_TRUE(c.engine().isPlaying());
        Settle();
        EXPECT_TRUE(playing(false, false, true));
        input(c, Qt::ControlModifier);
        Settle();
        EXPECT_TRUE(playing(false, false, false));
    }
}

TEST_F(CopiesTogether, EveryLiveCopyIsCountedAndAClosedOneNoLonger) {
    Copy& a = Open();
    Open();
    Copy& c = Open();
    EXPECT_EQ(a.window->copies().broadcast(MSG_NULL, 0, 0), 3);
    ASSERT_TRUE(c.window->close());
    c.window.reset();
    EXPECT_EQ(a.window->copies().broadcast(MSG_NULL, 0, 0), 2);
}

TEST_F(CopiesTogether, AnUnusableFolderLeavesTheCopyAloneAndSaysSo) {
    const fs::path link = folder.string() + "-link";
    fs::create_directory_symlink(folder, link);
    Copy& alone = Open(false, link);
    Open();
    EXPECT_EQ(alone.window->copies().socket(), nullptr);
    EXPECT_EQ(alone.window->copies().broadcast(MSG_NULL, 0, 0), 1);
    EXPECT_NE(alone.window->panel().GetStatusField().GetText().find("Playing alone"),
              std::string::npos)
        << alone.window->panel().GetStatusField().GetText();
    // It plays all the same, and the others do not hear of it.
    Press(alone, Qt::Key_Space);
    Settle();
    EXPECT_TRUE(alone.engine().isPlaying());
    EXPECT_FALSE(copies[1].engine().isPlaying());
    fs::remove(link);
}

TEST_F(CopiesTogether, ACopyBorrowsTheBusySynthAndItsLenderMayNotCloseWhileBothPlay) {
    Copy& lender = Open();
    const platform::MidiOutHandle lent = lender.setup().midiOut.handle;
    ASSERT_NE(lent, noMidiOutHandle);
    Copy& borrower = Open(/*synthBusy=*/true);
    ASSERT_TRUE(Settle([&] { return borrower.setup().midiOut.handle != noMidiOutHandle; }));
    EXPECT_EQ(borrower.midi->borrowedToken(borrower.setup().midiOut.handle),
              lender.midi->shareToken(lent));
    EXPECT_EQ(borrower.setup().ownsPort, 0);
    EXPECT_TRUE(Settle([&] { return lender.setup().midiOut.shareCount == 2; }));

    Press(lender, Qt::Key_Space);
    ASSERT_TRUE(Settle([&] { return borrower.engine().isPlaying(); }));
    EXPECT_FALSE(lender.window->close());
    ASSERT_EQ(answers.notes.size(), 1u);
    EXPECT_EQ(answers.notes[0].rfind("This is the", 0), 0u);
    EXPECT_TRUE(lender.engine().isPlaying());

    // The borrower goes; the relay tells the lender, which then counts itself alone.
    ASSERT_TRUE(borrower.window->close());
    borrower.window.reset();
    lender.window->borrowersChanged(lent, 0);
    ASSERT_TRUE(Settle([&] { return lender.setup().midiOut.shareCount == 1; }));
    EXPECT_TRUE(lender.window->close());
    EXPECT_EQ(answers.notes.size(), 1u);
}

TEST_F(CopiesTogether, ABorrowerWhoseLenderWentTakesTheSynthItself) {
    Copy& lender = Open();
    Copy& borrower = Open(/*synthBusy=*/true);
    ASSERT_TRUE(Settle([&] { return borrower.setup().midiOut.handle != noMidiOutHandle; }));
    const platform::MidiOutHandle borrowed = borrower.setup().midiOut.handle;
    ASSERT_TRUE(lender.window->close());
    lender.window.reset();

    // The hang-up reaches the borrower from the relay while the synth is still busy (a lender
    // that dies lets go of it a moment later): the borrower tries again until it is free.
    const int opensBefore = borrower.midi->openCalls();
    borrower.window->borrowedPortLost(borrowed);
    ASSERT_TRUE(Settle([&] { return borrower.midi->openCalls() >= opensBefore + 2; }));
    EXPECT_EQ(borrower.setup().midiOut.handle, noMidiOutHandle);
    borrower.midi->setFailingDevices({});
    ASSERT_TRUE(Settle([&] {
        const auto h = borrower.setup().midiOut.handle;
        return h != noMidiOutHandle && h != borrowed;
    }));
    EXPECT_EQ(borrower.setup().ownsPort, 1);
    EXPECT_TRUE(borrower.midi->borrowedToken(borrower.setup().midiOut.handle).empty());
}

}  // namespace
