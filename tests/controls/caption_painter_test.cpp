// The caption painter on a frameless window: each look is drawn by the owner once and reused,
// until the width, the title or the desktop's colours change or a paint is forced; activation
// switches between the two looks; a minimised window draws nothing; the look is shown over the
// window's own painting.
#include "controls/caption_painter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/gui/caption_metrics.h"
#include "platform/gui/color.h"

namespace {

using platform::Color;
using platform::Rgb;

// The event type the painter is installed with and the only type the owner's WindowProc handles
// itself, so the owner sees the painter's requests and nothing else.
constexpr int paintMessage = 1029;
// The three colours differ, so one grabbed pixel tells whether the active look, the inactive look
// or the window's own painting is on screen.
constexpr Color activeLook = Rgb(200, 30, 30);
constexpr Color inactiveLook = Rgb(30, 30, 200);
constexpr Color windowOwn = Rgb(40, 160, 40);

// A frameless window that paints itself all over in one colour.
class PlainWindow : public QWidget {
public:
    PlainWindow() : QWidget(nullptr, Qt::FramelessWindowHint) {}

protected:
    void paintEvent(QPaintEvent* e) override {
        // Fills whatever rectangle the event asks for, so every pixel the caption look does not
        // cover reads windowOwn in a grab.
        QPainter(this).fillRect(e->rect(), platform::ToQColor(windowOwn));
    }
};

// The owner's half: draws each look it is asked for in a flat colour, and writes down what it
// was asked.
class Owner : public platform::CSubclassWnd {
public:
    // One draw request as the owner saw it: the bitmap's size and which look was asked for.
    struct Drawn {
        int width;
        int height;
        bool active;
    };
    std::vector<Drawn> drawn;
    // Counts requests that arrive with no info, which are notices rather than draws; the palette
    // case expects exactly one.
    int settingsChanged = 0;

protected:
    bool WindowProc(QEvent* e) override {
        // Other events go on to the base class, so the hooked window keeps its normal handling.
        if (e->type() != paintMessage) {
            return CSubclassWnd::WindowProc(e);
        }
        const auto& paint = static_cast<const PaintCaptionEvent&>(*e);
        PaintCaptionInfo* info = paint.Info();
        if (info == nullptr) {
            ++settingsChanged;
            return true;
        }
        // The event's own Active flag must agree with the active field of the info it carries.
        EXPECT_EQ(paint.Active(), info->active != 0);
        drawn.push_back({info->width, info->height, info->active != 0});
        // Fills the whole bitmap, from 0,0 to width and height, in one flat colour, so any pixel
        // inside the strip shows which look was drawn.
        info->dc->FillRect({0, 0, info->width, info->height},
                           info->active != 0 ? activeLook : inactiveLook);
        return true;
    }
};

class CaptionPainter : public ::testing::Test {
protected:
    void SetUp() override {
        window->resize(300, 80);
        // The owner is hooked before the painter is installed and the window shown, so it is
        // already there to answer the draw that the first show triggers, which the first test
        // checks.
        owner.HookWindow(window.get());
        painter.Install(window.get(), paintMessage);
        window->show();
        // The window starts active; tests assert IsActive before relying on the active look.
        QApplication::setActiveWindow(window.get());
        QApplication::processEvents();
    }
    void TearDown() override { QApplication::setActiveWindow(nullptr); }

    // Asks for the caption the way the window's own repaints do, then lets them run.
    std::vector<Owner::Drawn> DrawnAfter(const std::function<void()>& action) {
        // Only requests made during this call are returned. The closing unforced PaintCaption
        // stands in for the window's own repaint, so a change that only marks a look stale still
        // shows up here as one draw.
        owner.drawn.clear();
        action();
        QApplication::processEvents();
        painter.PaintCaption(false);
        QApplication::processEvents();
        return owner.drawn;
    }
    void SetActive(bool active) {
        QApplication::setActiveWindow(active ? window.get() : nullptr);
        QApplication::processEvents();
        // ASSERT in a helper returns only from the helper, and the calling test goes on.
        ASSERT_EQ(painter.IsActive(), active);
    }
    Color Shown(int x, int y) {
        // grab renders the window with the painter's look over it, so this reads what a user would
        // see at x, y.
        return platform::FromQColor(window->grab().toImage().pixelColor(x, y));
    }

    // Taken from the platform metrics, so the expected strip height follows the desktop's caption
    // height.
    int captionHeight = platform::captionMetrics().captionHeight;
    // Declared before owner and painter, so it is destroyed after both of them.
    std::unique_ptr<PlainWindow> window = std::make_unique<PlainWindow>();
    Owner owner;
    CCaptionPainter painter;
};

TEST_F(CaptionPainter, TheCurrentLookIsDrawnOnceAndReused) {
    ASSERT_TRUE(painter.IsActive());
    // The first show drew the active look, at the caption's size.
    EXPECT_FALSE(painter.CaptionBitmap(1).isNull());
    EXPECT_TRUE(painter.CaptionBitmap(0).isNull());
    EXPECT_EQ(painter.CaptionRect(), (platform::Rect{0, 0, 300, captionHeight}));
    // Unforced paints, repaints and a move change neither the width nor the title, so no request
    // may reach the owner.
    const auto drawn = DrawnAfter([this] {
        for (int i = 0; i < 3; ++i) {
            painter.PaintCaption(false);
            window->repaint();
        }
        window->move(window->pos() + QPoint(20, 10));
    });
    EXPECT_TRUE(drawn.empty());
}

// One change and what follows it: the width of the single redraw and the number of notices the
// owner should count.
struct RedrawCase {
    const char* name;
    std::function<void(QWidget&, CCaptionPainter&)> change;
    int width;
    int settingsChanged;
};

void PrintTo(const RedrawCase& c, std::ostream* os) {
    *os << c.name;
}

// Reuses the CaptionPainter fixture, so each case starts active with the active look already drawn
// at width 300.
class CaptionRedraw : public CaptionPainter, public ::testing::WithParamInterface<RedrawCase> {};

TEST_P(CaptionRedraw, TheLookIsDrawnAgainOnceOnItsNextUse) {
    const auto drawn = DrawnAfter([this] { GetParam().change(*window, painter); });
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].width, GetParam().width);
    EXPECT_EQ(drawn[0].height, captionHeight);
    EXPECT_TRUE(drawn[0].active);
    EXPECT_EQ(owner.settingsChanged, GetParam().settingsChanged);
}

// The last lambda names each instance after its case, as PrintTo does for failure messages.
INSTANTIATE_TEST_SUITE_P(
    Changes, CaptionRedraw,
    ::testing::Values(
        RedrawCase{"narrower", [](QWidget& w, CCaptionPainter&) { w.resize(250, 80); }, 250, 0},
        RedrawCase{"title",
                   [](QWidget& w, CCaptionPainter& p) {
                       w.setWindowTitle(QStringLiteral("Song.ozk"));
                       // The painter already reports the new title inside the action, before the
                       // redraw happens.
                       EXPECT_EQ(p.GetTitle(), "Song.ozk");
                   },
                   300, 0},
        RedrawCase{"palette",
                   [](QWidget& w, CCaptionPainter&) {
                       // Changing the window palette stands for the desktop's colours changing;
                       // the owner expects one null-info notice besides the redraw.
                       QPalette p = w.palette();
                       p.setColor(QPalette::Window, Qt::yellow);
                       w.setPalette(p);
                   },
                   300, 1},
        RedrawCase{"forced", [](QWidget&, CCaptionPainter& p) { p.PaintCaption(true); }, 300, 0}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(CaptionPainter, ActivationSwitchesBetweenTheTwoLooksWithoutAskingAgain) {
    ASSERT_TRUE(painter.IsActive());
    EXPECT_EQ(Shown(10, 2), activeLook);
    // The inactive look does not exist yet, so deactivating costs exactly one request, and the
    // screen then shows it.
    auto drawn = DrawnAfter([this] { SetActive(false); });
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_FALSE(drawn[0].active);
    EXPECT_EQ(Shown(10, 2), inactiveLook);

    // Both looks are now cached, so three round trips draw nothing, yet the pixel follows every
    // switch.
    drawn = DrawnAfter([this] {
        for (int i = 0; i < 3; ++i) {
            SetActive(true);
            EXPECT_EQ(Shown(10, 2), activeLook);
            SetActive(false);
            EXPECT_EQ(Shown(10, 2), inactiveLook);
        }
    });
    EXPECT_TRUE(drawn.empty());

    // A new width: both looks again, each once, when it is next shown.
    drawn = DrawnAfter([this] {
        // After the resize both looks are stale. The window is inactive when the events run, so
        // the inactive look is drawn first at 260, then the active one on the next activation; the
        // later switches reuse both.
        window->resize(260, 80);
        QApplication::processEvents();
        SetActive(true);
        SetActive(false);
        SetActive(true);
    });
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_FALSE(drawn[0].active);
    EXPECT_TRUE(drawn[1].active);
    EXPECT_EQ(drawn[0].width, 260);
    EXPECT_EQ(drawn[1].width, 260);
}

TEST_F(CaptionPainter, TheLookGoesOverTheWindowsOwnPaintingOnlyInTheStrip) {
    const QImage shown = window->grab().toImage();
    // x 0, 150 and 299 span the full 300 width. Rows 0 and captionHeight - 1 are the strip's first
    // and last rows, and row captionHeight is the first row of the window's own painting.
    for (const int x : {0, 150, 299}) {
        EXPECT_EQ(platform::FromQColor(shown.pixelColor(x, 0)), activeLook) << x;
        EXPECT_EQ(platform::FromQColor(shown.pixelColor(x, captionHeight - 1)), activeLook) << x;
        EXPECT_EQ(platform::FromQColor(shown.pixelColor(x, captionHeight)), windowOwn) << x;
    }
}

TEST_F(CaptionPainter, AMinimisedWindowDrawsNothing) {
    window->showMinimized();
    QApplication::processEvents();
    const auto drawn = DrawnAfter([this] {
        // A forced paint, a new title and a new width while minimised must all still ask for
        // nothing.
        painter.PaintCaption(true);
        window->setWindowTitle(QStringLiteral("Minimised"));
        window->resize(220, 80);
    });
    EXPECT_TRUE(drawn.empty());
    EXPECT_EQ(painter.GetTitle(), "Minimised") << "the title is kept for later";
}

TEST_F(CaptionPainter, ADetachedPainterNoLongerDrawsOrAsks) {
    // Hooking no window detaches the painter: later titles, resizes and repaints reach neither the
    // owner nor the screen.
    painter.HookWindow(nullptr);
    const auto drawn = DrawnAfter([this] {
        window->setWindowTitle(QStringLiteral("Gone"));
        window->resize(200, 80);
        window->repaint();
    });
    EXPECT_TRUE(drawn.empty());
    EXPECT_EQ(Shown(10, 2), windowOwn);
}

}  // namespace
