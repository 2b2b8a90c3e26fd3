// The main window drawing its own caption, on Qt's offscreen platform (where the window system
// moves and resizes nothing itself, so the window follows the pointer on its own): what turns
// it on, the panel below the strip at its usual coordinates, the title in the caption, the
// caption's buttons, moving from the strip and resizing from the side edges.
#include "app/main_window_caption.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "app/main_window.h"
#include "document/setup_file_io.h"
#include "platform/gui/caption_metrics.h"
#include "platform/gui/dialogs.h"
#include "platform/midi/recording_midi_output.h"
#include "platform/settings/settings_store.h"

namespace fs = std::filesystem;

namespace {

const std::string settingsKey = "Quorvelantine\\data\\8";

// Answers the save question with Cancel, and counts it.
class Answers : public platform::Dialogs {
public:
    int saveChangesAsked = 0;
    std::optional<platform::Color> color;

    int messageBox(QWidget*, const std::string&, const std::string&) override {
        return platform::IDOK;
    }
    std::optional<platform::Color> chooseColor(QWidget*, platform::Color,
                                               std::array<platform::Color, 16>&) override {
        return color;
    }
    int saveChanges(QWidget*, const std::string&) override {
        ++saveChangesAsked;
        return platform::SAVE_CHANGES_CANCEL;
    }
};

class SilentSetupFileHost : public SetupFileHost {
public:
    WindowPlacement windowPlacement() const override { return {}; }
    void refreshAfterRead(CSetupDoc&, const SetupFileContents&) override {}
    void showTitle(const CSetupDoc&) override {}
};

class PaintedCaption : public ::testing::Test {
protected:
    void SetUp() override { platform::setDialogs(&answers); }
    void TearDown() override {
        window.reset();
        platform::setDialogs(nullptr);
        platform::writeRegistryString(settingsKey, "paintedCaption", "");
    }

    void Open(bool paintedCaption, std::optional<std::string> file = std::nullopt) {
        CMainDlg::Options options;
        options.engine.time = EngineKit::Time::simulated;
        options.engine.output =
            std::make_unique<platform::RecordingMidiOutput>(std::vector<std::string>{"Synth A"});
        options.file = std::move(file);
        options.registerFileAssociation = false;
        options.baseColor = platform::Rgb(40, 90, 160);
        options.paintedCaption = paintedCaption;
        window = std::make_unique<CMainDlg>(std::move(options));
        window->show();
        QApplication::setActiveWindow(window.get());
        QApplication::processEvents();
    }

    // A mouse event at a point of the window, the pointer's screen position given apart: the
    // window may move under it.
    void Mouse(QEvent::Type type, QPoint screen, Qt::MouseButton button, Qt::MouseButtons buttons) {
        const QPoint local = screen - window->mapToGlobal(QPoint(0, 0));
        QMouseEvent event(type, local, screen, button, buttons, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &event);
        QApplication::processEvents();
    }
    // Presses at a point of the window, moves the pointer by `by`, releases.
    void Drag(QPoint at, QPoint by) {
        const QPoint start = window->mapToGlobal(at);
        Mouse(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        Mouse(QEvent::MouseMove, start + by / 2, Qt::NoButton, Qt::LeftButton);
        Mouse(QEvent::MouseMove, start + by, Qt::NoButton, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, start + by, Qt::LeftButton, Qt::NoButton);
    }
    void Click(QPoint at) { Drag(at, {0, 0}); }
    static QPoint Centre(const platform::Rect& r) {
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    CMainCaption::Layout Layout() const { return CMainCaption::LayoutFor(window->width()); }

    fs::path WriteSetup() {
        char pattern[] = "/tmp/thrumbleworx-caption-XXXXXX";
        const fs::path path = fs::path(::mkdtemp(pattern)) / "song.ozk";
        CSetupDoc song;
        song.measureLength = 16;
        song.volume = 41;
        song.measures[0].samples[2].velocity = 7;
        SilentSetupFileHost host;
        EXPECT_FALSE(writeSetupFile(song, path.string(), host));
        return path;
    }

    Answers answers;
    std::unique_ptr<CMainDlg> window;
    const int top = platform::captionMetrics().captionHeight;
};

struct SwitchCase {
    const char* name;
    bool commandLine;
    std::optional<std::string> stored;
    bool painted;
};

void PrintTo(const SwitchCase& c, std::ostream* os) {
    *os << c.name;
}

class CaptionSwitch : public PaintedCaption, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(CaptionSwitch, TheCommandLineOrTheStoredSettingMakeTheWindowFrameless) {
    if (GetParam().stored) {
        platform::writeRegistryString(settingsKey, "paintedCaption", *GetParam().stored);
    }
    EXPECT_EQ(PaintedCaptionWanted(GetParam().commandLine), GetParam().painted);
    Open(GetParam().commandLine);
    const bool painted = GetParam().painted;
    EXPECT_EQ(window->caption() != nullptr, painted);
    EXPECT_EQ(window->windowFlags().testFlag(Qt::FramelessWindowHint), painted);
    const int strip = painted ? top : 0;
    EXPECT_EQ(window->ClientTop(), strip);
    EXPECT_EQ(window->size(), QSize(707, 166 + strip));
    EXPECT_EQ(window->minimumSize(), QSize(133, 166 + strip));
    EXPECT_EQ(window->maximumSize(), QSize(707, 166 + strip));
}

INSTANTIATE_TEST_SUITE_P(Settings, CaptionSwitch,
                         ::testing::Values(SwitchCase{"nothingSaysSo", false, std::nullopt, false},
                                           SwitchCase{"commandLine", true, std::nullopt, true},
                                           SwitchCase{"storedOn", false, "on", true},
                                           SwitchCase{"storedOff", false, "off", false},
                                           SwitchCase{"commandLineOverStoredOff", true, "off",
                                                      true},
                                           SwitchCase{"storedUnknown", false, "yes", false}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(PaintedCaption, ThePanelLooksTheSameBelowTheStripAtItsUsualCoordinates) {
    const fs::path file = WriteSetup();
    Open(false, file.string());
    const QImage framed = window->grab().toImage();
    const QRect fieldFramed = window->panel().GetStrip(0).GetNoteField().GetTextField()->geometry();
    window.reset();

    Open(true, file.string());
    const QImage frameless = window->grab().toImage();
    ASSERT_EQ(frameless.height(), framed.height() + top);
    EXPECT_EQ(frameless.copy(0, top, 707, 166), framed.copy(0, 0, 707, 166));
    // The text fields, real widgets, moved down with the panel.
    EXPECT_EQ(window->panel().GetStrip(0).GetNoteField().GetTextField()->geometry(),
              fieldFramed.translated(0, top));
    // The strip is the caption: the scheme's base colour while the window is active.
    ASSERT_TRUE(window->caption()->Painter().IsActive());
    EXPECT_EQ(platform::FromQColor(frameless.pixelColor(window->width() / 2, 1)),
              window->panel().GetScheme().baseColor);
}

TEST_F(PaintedCaption, APressOnTheStripIsNotThePanelsButOneBelowItIs) {
    Open(true);
    const platform::Rect play = window->panel().GetPlayButton().GetRect();
    // The strip right above the play button: nothing plays.
    Click({Centre(play).x(), top / 2});
    EXPECT_FALSE(window->engine().isPlaying());
    Click(Centre(play) + QPoint(0, top));
    EXPECT_TRUE(window->engine().isPlaying());
}

TEST_F(PaintedCaption, TheStatusFieldAddsItsHeightBelowTheStrip) {
    Open(true);
    QTest::keyClick(window.get(), Qt::Key_F2, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(window->size(), QSize(707, 179 + top));
    QTest::keyClick(window.get(), Qt::Key_F2, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(window->size(), QSize(707, 166 + top));
}

TEST_F(PaintedCaption, ANewTitleReachesTheCaptionAndItsLook) {
    const fs::path file = WriteSetup();
    Open(true);
    CCaptionPainter& painter = window->caption()->Painter();
    EXPECT_EQ(painter.GetTitle(), window->windowTitle().toStdString());
    const QImage before = painter.CaptionBitmap(1);
    ASSERT_FALSE(before.isNull());

    window->setWindowTitle(QStringLiteral("Another title"));
    QApplication::processEvents();
    EXPECT_EQ(painter.GetTitle(), "Another title");
    ASSERT_FALSE(painter.CaptionBitmap(1).isNull());
    EXPECT_NE(painter.CaptionBitmap(1), before);

    // Opening a file names the window after it.
    const QString titleBefore = window->windowTitle();
    window->setup().modified = 0;
    window.reset();
    Open(true, file.string());
    EXPECT_NE(window->windowTitle(), titleBefore);
    EXPECT_EQ(window->caption()->Painter().GetTitle(), window->windowTitle().toStdString());
}

TEST_F(PaintedCaption, ANewColourRecoloursTheCaption) {
    Open(true);
    const auto captionColour = [this] {
        return platform::FromQColor(window->grab().toImage().pixelColor(window->width() / 2, 1));
    };
    ASSERT_EQ(captionColour(), platform::Rgb(40, 90, 160));
    // Every colour the chooser gives, a cancelled choice (the same base colour) too.
    for (const platform::Color chosen :
         {platform::Rgb(200, 40, 40), platform::Rgb(200, 40, 40), platform::Rgb(10, 220, 90)}) {
        answers.color = chosen;
        window->changeColor();
        QApplication::processEvents();
        EXPECT_EQ(window->panel().GetScheme().baseColor, chosen);
        EXPECT_EQ(captionColour(), chosen);
    }
}

TEST_F(PaintedCaption, TheCloseButtonClosesAsTheCloseBoxWould) {
    Open(true);
    window->setup().modified = 1;
    // Pressed on the button and released beside it: nothing.
    Drag(Centre(Layout().close), {-Layout().close.Width() * 2, 0});
    EXPECT_EQ(answers.saveChangesAsked, 0);
    Click(Centre(Layout().close));
    EXPECT_EQ(answers.saveChangesAsked, 1) << "the usual close, with its question";
    EXPECT_TRUE(window->isVisible()) << "the question was cancelled";
}

TEST_F(PaintedCaption, TheMinimiseButtonMinimisesAndTheMaximiseButtonIsDisabled) {
    Open(true);
    const QSize size = window->size();
    Click(Centre(Layout().maximise));
    EXPECT_FALSE(window->isMaximized());
    EXPECT_FALSE(window->isMinimized());
    EXPECT_EQ(window->size(), size);
    Click(Centre(Layout().minimise));
    EXPECT_TRUE(window->isMinimized());
}

struct DragCase {
    const char* name;
    // Where the press is: x below 0 counts from the right side (-1 is the last column), y below
    // 0 is the middle of the caption strip.
    int x;
    int y;
    QPoint by;
    // The expected change of the window's left edge, its top and its width.
    int dx;
    int dy;
    int dw;
};

void PrintTo(const DragCase& c, std::ostream* os) {
    *os << c.name;
}

class CaptionDrag : public PaintedCaption, public ::testing::WithParamInterface<DragCase> {};

// The window starts at its widest, 707.
TEST_P(CaptionDrag, TheWindowFollowsThePointer) {
    Open(true);
    const DragCase& c = GetParam();
    const QPoint at(c.x < 0 ? window->width() + c.x : c.x, c.y < 0 ? top / 2 : c.y);
    const QRect before = window->geometry();
    Drag(at, c.by);
    const QRect after = window->geometry();
    EXPECT_EQ(after.x() - before.x(), c.dx);
    EXPECT_EQ(after.y() - before.y(), c.dy);
    EXPECT_EQ(after.width() - before.width(), c.dw);
    EXPECT_EQ(after.height(), before.height()) << "the height is fixed";
}

constexpr int narrowest = 133 - 707;

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Gestures, CaptionDrag,
    ::testing::Values(
        //       name                        x    y    by            dx   dy  dw
        DragCase{"moveFromTheStrip",         350, -1,  {30, 20},     30,  20, 0},
        DragCase{"moveFromTheIcon",          10,  -1,  {-15, 5},     -15, 5,  0},
        DragCase{"rightEdgeIn",              -1,  80,  {-100, 7},    0,   0,  -100},
        DragCase{"leftEdgeIn",               1,   80,  {100, -7},    100, 0,  -100},
        // Beside the strip the band is wider.
        DragCase{"leftEdgeInFromTheStrip",   3,   -1,  {50, 0},      50,  0,  -50},
        DragCase{"rightEdgeInFromTheStrip",  -4,  -1,  {-50, 0},     0,   0,  -50},
        DragCase{"leftEdgeOutPastTheWidest", 1,   80,  {-50, 0},     0,   0,  0},
        DragCase{"rightEdgePastTheNarrowest", -2, 80,  {-1000, 0},   0,   0,  narrowest},
        DragCase{"leftEdgePastTheNarrowest", 0,   80,  {1000, 0},    -narrowest, 0, narrowest},
        // Inside the panel a drag is the controls', even on the volume fader right beside
        // the edge.
        DragCase{"volumeFader",              3,   80,  {-50, 0},     0,   0,  0},
        DragCase{"panel",                    350, 120, {40, 40},     0,   0,  0}),
    [](const auto& param) { return std::string(param.param.name); });
// clang-format on

}  // namespace
