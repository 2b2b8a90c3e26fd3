// The main window on Qt's offscreen platform, playing on simulated time to a recording output:
// start-up, the keys it takes before its controls, the status field, the width and what marks
// the setup modified, the colour change, drops and the closing steps.
#include "app/main_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QScreen>
#include <QTest>
#include <QUrl>
#include <filesystem>
#include <fstream>

#include "document/setup_file_io.h"
#include "document/setup_files.h"
#include "engine/messages.h"
#include "model/setup_file.h"
#include "panel/strip_label.h"
#include "platform/gui/dialogs.h"
#include "platform/midi/recording_midi_output.h"

namespace fs = std::filesystem;

namespace {

// Lets writeSetupFile run without a window: it reports an empty placement and ignores the
// read-back and title calls.
class SilentSetupFileHost : public SetupFileHost {
public:
    WindowPlacement windowPlacement() const override { return {}; }
    void refreshAfterRead(CSetupDoc&, const SetupFileContents&) override {}
    void showTitle(const CSetupDoc&) override {}
};

// Answers the questions the window asks, and writes them down.
class Answers : public platform::Dialogs {
public:
    // Holds the text of every message box in the order shown; the drop test prints the last one
    // when it fails.
    std::vector<std::string> notes;
    // Cancel by default, so a close that asks about changes keeps the window open unless a test
    // chooses otherwise.
    int saveChangesAnswer = platform::SAVE_CHANGES_CANCEL;
    int saveChangesAsked = 0;
    std::optional<platform::Color> color;

    int messageBox(QWidget*, const std::string& text, const std::string&) override {
        notes.push_back(text);
        return platform::IDOK;
    }
    std::optional<platform::Color> chooseColor(QWidget*, platform::Color,
                                               std::array<platform::Color, 16>&) override {
        // An unset colour stands for a cancelled chooser.
        return color;
    }
    int saveChanges(QWidget*, const std::string&) override {
        ++saveChangesAsked;
        return saveChangesAnswer;
    }
};

class MainWindow : public ::testing::Test {
protected:
    // The window's questions reach these answers for the whole test; TearDown destroys the window
    // before clearing the hook, the reverse of setup.
    void SetUp() override { platform::setDialogs(&answers); }
    void TearDown() override {
        window.reset();
        platform::setDialogs(nullptr);
    }

    // A window on simulated time, playing to a recording output with two devices.
    void Open(std::optional<std::string> file = std::nullopt) {
        CMainDlg::Options options;
        options.engine.time = EngineKit::Time::simulated;
        auto output = std::make_unique<platform::RecordingMidiOutput>(
            std::vector<std::string>{"Synth A", "Synth B"});
        // The pointer is taken before the unique_ptr moves into the options, because after the
        // move output is empty.
        midi = output.get();
        options.engine.output = std::move(output);
        options.file = std::move(file);
        options.registerFileAssociation = false;
        options.baseColor = platform::Rgb(40, 90, 160);
        window = std::make_unique<CMainDlg>(std::move(options));
        window->show();
        // Making the window active and processing events settles focus and the first layout before
        // a test looks at them.
        QApplication::setActiveWindow(window.get());
        QApplication::processEvents();
    }
    CSetupDoc& setup() { return window->setup(); }
    // Moves simulated time on, letting the window collect what the steps posted.
    void Play(int ms) {
        // Simulated time advances one millisecond per call, so Play(300) runs 300 steps of the
        // clock; processEvents then delivers what the steps posted to the window.
        for (int i = 0; i < ms; ++i) {
            window->engineKit().runMs(1);
        }
        QApplication::processEvents();
    }
    QLineEdit* ChordField(int column) {
        return window->panel().GetStrip(column).GetNoteField().GetTextField();
    }
    void Focus(QWidget* w) {
        w->setFocus(Qt::MouseFocusReason);
        // A test that needs the focus on this widget stops at this helper when the focus did not
        // move.
        ASSERT_TRUE(w->hasFocus());
    }

    Answers answers;
    platform::RecordingMidiOutput* midi = nullptr;
    std::unique_ptr<CMainDlg> window;
};

TEST_F(MainWindow, StartsWithARandomSetupReadyToPlay) {
    Open();
    EXPECT_TRUE(window->isInitialised());
    EXPECT_EQ(window->windowTitle().toStdString(), titleBeforeAnyFile);
    EXPECT_EQ(setup().volume, 80);
    EXPECT_EQ(setup().transpose, 0);
    EXPECT_EQ(window->panel().GetVolumeFader().GetValue(), 80);
    EXPECT_EQ(window->panel().GetTransposeFader().GetValue(), 0);
    EXPECT_EQ(setup().modified, 0);
    EXPECT_EQ(setup().measureLength, 16);
    EXPECT_EQ(setup().midiOut.deviceId, MIDI_MAPPER_ID);
    // 707 by 166 is the size at 16 columns: the width may shrink to 133 but not grow, and the
    // height is fixed.
    EXPECT_EQ(window->size(), QSize(707, 166));
    EXPECT_EQ(window->minimumSize(), QSize(133, 166));
    EXPECT_EQ(window->maximumSize(), QSize(707, 166));
    EXPECT_EQ(QApplication::focusWidget(), window->colorButton());
    // The columns show the edited measure.
    const CSample& first = setup().measures[setup().editMeasure].samples[0];
    EXPECT_EQ(window->panel().GetAttributeValue(0, ATTR_VELOCITY), first.velocity);
}

TEST_F(MainWindow, AFileOnTheCommandLineIsOpened) {
    char pattern[] = "/tmp/thrumbleworx-window-XXXXXX";
    const fs::path dir = ::mkdtemp(pattern);
    const fs::path path = dir / "song.ozk";
    {
        // These values differ from a fresh window's (volume 80, 16 columns), so each check below
        // proves it came from the file.
        CSetupDoc song;
        song.tempoBpm = 99.0;
        song.volume = 41;
        song.measureLength = 6;
        song.measures[0].samples[2].velocity = 7;
        SilentSetupFileHost host;
        // writeSetupFile returns false on success.
        ASSERT_FALSE(writeSetupFile(song, path.string(), host));
    }
    Open(path.string());
    EXPECT_EQ(setup().tempoBpm, 99.0);
    EXPECT_EQ(window->panel().GetVolumeFader().GetValue(), 41);
    EXPECT_EQ(window->panel().GetAttributeValue(2, ATTR_VELOCITY), 7);
    // Six columns narrow the window to the panel width CPanel gives for 6.
    EXPECT_EQ(window->width(), CPanel::ClientWidthFor(6));
    EXPECT_EQ(setup().measureLength, 6);
    EXPECT_NE(window->windowTitle().indexOf("song.ozk"), -1);
    // Opening the file leaves the setup unmodified, even though the width changed.
    EXPECT_EQ(setup().modified, 0);
    fs::remove_all(dir);
}

TEST_F(MainWindow, AStoredPositionOnNoScreenIsNotUsed) {
    Open();
    char pattern[] = "/tmp/thrumbleworx-place-XXXXXX";
    const fs::path dir = ::mkdtemp(pattern);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        QPoint stored;
        bool used;
    };
    // The first point lies inside the primary screen's available area; the other two lie far
    // outside any screen.
    for (const Case c : {Case{screen.topLeft() + QPoint(10, 20), true},
                         Case{QPoint(100000, 100000), false}, Case{QPoint(-50000, 30), false}}) {
        // Moving the window first gives a known position to compare against when the stored one is
        // rejected.
        window->move(screen.topLeft() + QPoint(40, 40));
        const QPoint before = window->pos();
        // A file saved by a window that stood at the stored place.
        const fs::path path = dir / "placed.ozk";
        const auto bytes =
            encodeSetupFile(captureSetupFile(CSetupDoc{}, {0x204080, c.stored.x(), c.stored.y()}));
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        // The popup is opened here so that the check below shows reading the file closed it.
        window->panel().OpenMeasurePopup(2);
        PlatformFileDialogs dialogs;
        // The reader reports to the window, so the placement stored in the file reaches the
        // window's position.
        SetupFiles files(window->setup(), *window, dialogs);
        ASSERT_TRUE(files.readSetupFile(path.string()));
        // Only the point on the screen is taken; for the others the window stays where it was.
        EXPECT_EQ(window->pos(), c.used ? c.stored : before) << c.stored.x();
        // Reading a file closes the measure popup.
        EXPECT_FALSE(window->panel().GetMeasurePopup().IsOpen());
    }
    fs::remove_all(dir);
}

TEST_F(MainWindow, AKeyOrPressForTheWindowClosesTheMeasurePopup) {
    Open();
    // Round 0 sends a key to the colour button and round 1 a click on the window at (300, 150);
    // each one must close the popup.
    for (int round = 0; round < 2; ++round) {
        window->panel().OpenMeasurePopup(1);
        ASSERT_TRUE(window->panel().GetMeasurePopup().IsOpen());
        if (round == 0) {
            QTest::keyClick(window->colorButton(), Qt::Key_A);
        } else {
            QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(300, 150));
        }
        EXPECT_FALSE(window->panel().GetMeasurePopup().IsOpen()) << round;
    }
}

TEST_F(MainWindow, SpacePlaysAndStopsEvenInATextField) {
    Open();
    // With the focus in a chord field, Space still toggles playback, and the field never receives
    // the space character.
    Focus(ChordField(0));
    const QString before = ChordField(0)->text();
    QTest::keyClick(ChordField(0), Qt::Key_Space);
    EXPECT_TRUE(window->engine().isPlaying());
    EXPECT_EQ(window->panel().GetPlayButton().GetState(), 1);
    Play(300);
    // 300 simulated milliseconds play more than one step.
    EXPECT_GT(window->engine().stepsPlayed(), 1u);
    // Auto-repeat of a held Space does not stop it again.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ", true);
    QApplication::sendEvent(ChordField(0), &repeat);
    EXPECT_TRUE(window->engine().isPlaying());
    QTest::keyClick(ChordField(0), Qt::Key_Space);
    EXPECT_FALSE(window->engine().isPlaying());
    // Neither press changed the field's text.
    EXPECT_EQ(ChordField(0)->text(), before);
}

TEST_F(MainWindow, AStepIsLitWhenItSoundsAndNotAfterItsPlaybackStopped) {
    Open();
    const auto lit = [&](int column) {
        CSampleStrip& strip = window->panel().GetStrip(column);
        // A column counts as lit when its label's background is the scheme's playing-light colour.
        return strip.GetLabel().GetBackColor() == PlayingLightColors(strip.GetScheme(), true).back;
    };
    QTest::keyClick(window.get(), Qt::Key_Space);
    ASSERT_TRUE(window->engine().isPlaying());
    // 30'000'000 ns is 30 ms ahead on the engine's clock; the step-done message carries that time
    // as the moment the step sounds.
    const std::int64_t soon = window->engineKit().clock()->monotonicNs() + 30'000'000;

    // Column 6 sounds 30 ms from now: it is lit then, not before.
    window->post(MSG_STEP_DONE, 6, soon);
    QApplication::processEvents();
    // The message counts columns from 1, so step 6 lights strip 5, which is still dark because the
    // 30 ms have not passed.
    EXPECT_FALSE(lit(5));
    // Polls for up to 10 s until the light comes on.
    QTRY_VERIFY_WITH_TIMEOUT(lit(5), 10000);

    // Column 10 would sound 30 ms from now, but playback stops first.
    window->post(MSG_STEP_DONE, 10, soon);
    QApplication::processEvents();
    // Playback stops inside the 30 ms and the test then waits 100 ms, so a pending light must not
    // come on after the stop.
    QTest::keyClick(window.get(), Qt::Key_Space);
    QTest::qWait(100);
    EXPECT_FALSE(lit(9));
}

TEST_F(MainWindow, DigitsJumpWhilePlayingWithTheFocusOnC) {
    Open();
    // The edit measure is set apart from where play starts, so the checks show the digit moves
    // only playMeasure.
    setup().editMeasure = 1;
    QTest::keyClick(window.get(), Qt::Key_Space);
    ASSERT_TRUE(window->engine().isPlaying());
    Focus(window->colorButton());
    QTest::keyClick(window->colorButton(), Qt::Key_5);
    // Key 5 jumps to index 4, because digits count measures from 1.
    EXPECT_EQ(setup().playMeasure, 4);
    EXPECT_EQ(setup().editMeasure, 1);

    // In a text field the digit is typed.
    Focus(ChordField(3));
    ChordField(3)->selectAll();
    QTest::keyClick(ChordField(3), Qt::Key_7);
    EXPECT_EQ(ChordField(3)->text(), "7");
    EXPECT_EQ(setup().playMeasure, 4);
}

TEST_F(MainWindow, MenuKeysReachTheirCommandsWhileATextFieldHasTheFocus) {
    Open();
    // The tempo field's own Ctrl+Left never sees the key: Shift Left does.
    QLineEdit* tempo = window->panel().GetTempoDial().GetTextField();
    Focus(tempo);
    tempo->setCursorPosition(2);
    const CMeasure before = setup().measures[setup().editMeasure];
    // Ctrl+Left goes to the menu command, which shifts the edited measure's samples left by one;
    // the unchanged cursor at 2 shows the field never handled the key.
    QTest::keyClick(tempo, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(tempo->cursorPosition(), 2);
    EXPECT_EQ(setup().measures[setup().editMeasure].samples[0], before.samples[1]);
    // Randomize, then Undo instead of the field's own undo.
    QLineEdit* field = ChordField(0);
    Focus(field);
    QTest::keyClick(field, Qt::Key_R, Qt::ControlModifier);
    // Randomize records the edited measure as the one Undo restores.
    EXPECT_EQ(setup().undoMeasureIndex, setup().editMeasure);
    const CMeasure randomized = setup().measures[setup().editMeasure];
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    // Ctrl+Z undoes the randomize in the measure, not the typing in the field.
    EXPECT_NE(setup().measures[setup().editMeasure].samples, randomized.samples);

    // Copy hands a selection to the field; without one it copies the measure.
    Focus(field);
    field->setSelection(0, 1);
    // With a selection, Ctrl+C copies text as the field would, here its first character.
    QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), field->text().left(1));
    field->deselect();
    QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
    // With no selection, the menu copies the measure, leaving a format the menu bar recognises on
    // the clipboard.
    EXPECT_NE(window->menuBar().availableClipboardFormat(), 0);
}

TEST_F(MainWindow, TheStatusFieldShowsBelowTheColumnsWithoutMarkingTheSetup) {
    Open();
    // The toggles must leave modified as they found it, whether changes are pending or not.
    for (int modified : {0, 1}) {
        setup().modified = modified;
        QTest::keyClick(window.get(), Qt::Key_F2, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_TRUE(window->isStatusFieldShown());
        // The status field adds 13 pixels to the 166 height.
        EXPECT_EQ(window->height(), 179);
        // The field shows the setup's cpuTicksPerMs value as text.
        EXPECT_EQ(window->panel().GetStatusField().GetText(),
                  std::to_string(setup().cpuTicksPerMs));
        QTest::keyClick(window.get(), Qt::Key_F2, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_FALSE(window->isStatusFieldShown());
        EXPECT_EQ(window->height(), 166);
        EXPECT_EQ(setup().modified, modified);
    }
    // F2 alone, or with one of the two, does nothing.
    QTest::keyClick(window.get(), Qt::Key_F2, Qt::ControlModifier);
    EXPECT_FALSE(window->isStatusFieldShown());
}

TEST_F(MainWindow, OnlyAWidthTheUserChoseMarksTheSetup) {
    Open();
    // The program's own resize: Expand Visible makes twice as many columns.
    window->resize(CPanel::ClientWidthFor(4), 166);
    QApplication::processEvents();
    // A resize of the window counts as the user choosing a width: four columns, and the setup is
    // marked modified.
    EXPECT_EQ(setup().measureLength, 4);
    EXPECT_EQ(setup().modified, 1);  // the user's
    setup().modified = 0;
    // SetColumnCount is the program's own change: the window follows to eight columns while
    // modified stays 0.
    window->panel().SetColumnCount(8);
    QApplication::processEvents();
    EXPECT_EQ(window->width(), CPanel::ClientWidthFor(8));
    EXPECT_EQ(setup().measureLength, 8);
    EXPECT_EQ(setup().modified, 0);
}

TEST_F(MainWindow, CancellingTheColourChooserStillRecoloursAndMarks) {
    Open();
    const platform::Color base = window->panel().GetScheme().baseColor;
    answers.color = std::nullopt;
    // F12 opens the chooser; with no answer the base colour stays the same, yet the setup is still
    // marked modified.
    QTest::keyClick(window.get(), Qt::Key_F12);
    EXPECT_EQ(window->panel().GetScheme().baseColor, base);
    EXPECT_EQ(setup().modified, 1);

    setup().modified = 0;
    answers.color = platform::Rgb(200, 20, 20);
    // Return on the colour button opens the chooser too, and the chosen colour is applied.
    QTest::keyClick(window->colorButton(), Qt::Key_Return);
    EXPECT_EQ(window->panel().GetScheme().baseColor, platform::Rgb(200, 20, 20));
    EXPECT_EQ(setup().modified, 1);
}

TEST_F(MainWindow, ADropOpensTheFirstFileAfterTheDropHasReturned) {
    Open();
    char pattern[] = "/tmp/thrumbleworx-drop-XXXXXX";
    const fs::path dir = ::mkdtemp(pattern);
    for (const char* name : {"a.ozk", "b.ozk"}) {
        CSetupDoc song;
        // a.ozk stores volume 11 and b.ozk stores 22, so the volume tells which file was read.
        song.volume = name[0] == 'a' ? 11 : 22;
        SilentSetupFileHost host;
        ASSERT_FALSE(writeSetupFile(song, (dir / name).string(), host));
    }
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString((dir / "a.ozk").string())),
                  QUrl::fromLocalFile(QString::fromStdString((dir / "b.ozk").string()))});
    QDragEnterEvent enter(QPoint(200, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &enter);
    // The drag has to be accepted for the drop to follow.
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(200, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &drop);
    EXPECT_NE(setup().volume, 11);  // not yet: inside the drop
    QApplication::processEvents();
    // Once the event loop runs, the first file, a.ozk, is read; on failure the last message box
    // text is printed.
    EXPECT_EQ(setup().volume, 11) << (answers.notes.empty() ? "" : answers.notes.back());
    fs::remove_all(dir);
}

TEST_F(MainWindow, ClosingAsksAboutChangesThenStopsAndEndsTheNotes) {
    Open();
    QTest::keyClick(window.get(), Qt::Key_Space);
    Play(200);
    setup().modified = 1;
    // Cancel keeps everything running; Escape goes the same way as the close box.
    answers.saveChangesAnswer = platform::SAVE_CHANGES_CANCEL;
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_EQ(answers.saveChangesAsked, 1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->engine().isPlaying());

    answers.saveChangesAnswer = platform::SAVE_CHANGES_DONT_SAVE;
    // Clearing the recording leaves only what closing sends.
    midi->clearMessages();
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->engine().isPlaying());
    // Closing stops playback and releases the output handle.
    EXPECT_EQ(setup().midiOut.handle, noMidiOutHandle);
    const auto sent = midi->messages();
    const int channel = setup().midiOut.channel;
    // Among the messages sent must be controller 123 on the setup's channel; the status is 0xB0
    // plus the channel minus one, because channels count from 1.
    EXPECT_TRUE(std::any_of(sent.begin(), sent.end(), [&](const auto& m) {
        return m.status == 0xB0 + channel - 1 && m.data1 == 123;
    }));
}

}  // namespace
