/*
 * Tests the About box with fake dialogs and a URL opener that records each address and who held
 * the mouse grab at that moment, and that can be told to refuse. The fixture opens a box before
 * each test and, after it, destroys the box before clearing the hooks. The tests cover layout and
 * colours, the grab taken on showing, which clicks and keys close the box, link clicks that let
 * the grab go for the browser and take it back, a refused open, cursors, and the modal
 * ShowAboutBox call.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "app/about_box.h"
#include "controls/mlink.h"
#include "platform/gui/artwork.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/url_opener.h"

using platform::Color;
using platform::Rgb;

namespace {

// Answers the boxes, noting who held the mouse while each was up.
class FakeDialogs : public platform::Dialogs {
public:
    // Always answers OK and records the text together with the current grabber, so a test can
    // check that the grab was let go before the message appeared.
    int messageBox(QWidget*, const std::string& text, const std::string&) override {
        texts.push_back(text);
        grabbersDuringBox.push_back(QWidget::mouseGrabber());
        return platform::IDOK;
    }
    std::optional<Color> chooseColor(QWidget*, Color, std::array<Color, 16>&) override {
        return std::nullopt;
    }
    void beep() override { ++beeps; }

    std::vector<std::string> texts;
    std::vector<QWidget*> grabbersDuringBox;
    int beeps = 0;
};

// A scheme set from one base colour; the tests look for its face, faceLight, faceShadow and
// baseColor in the box's pixels.
ColorScheme Scheme() {
    ColorScheme scheme;
    scheme.SetBase(Rgb(40, 90, 160));
    return scheme;
}

// True only when the shown cursor is a bitmap cursor whose image and hot spot match the named
// cursor resource; a resource that fails to load never matches.
bool SameCursor(const QCursor& shown, const char* name) {
    const QCursor* artwork = platform::loadCursorResource(name);
    return artwork != nullptr && shown.shape() == Qt::BitmapCursor &&
           shown.bitmap().toImage() == artwork->bitmap().toImage() &&
           shown.hotSpot() == artwork->hotSpot();
}

// Scans every pixel, so it tells only whether the colour appears anywhere, not where.
bool Shows(const QImage& picture, Color colour) {
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (platform::FromQColor(picture.pixelColor(x, y)) == colour) {
                return true;
            }
        }
    }
    return false;
}

// An open About box whose browser never starts: it takes the addresses or not as the test says
// and notes who held the mouse at the moment it was asked.
class AboutBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setDialogs(&dialogs);
        // The opener returns browserTakesIt, so a test sets that flag before clicking to stand for
        // a browser that refuses the address.
        platform::setUrlOpener([this](const QUrl& url) {
            opened.push_back(url);
            grabbersDuringOpen.push_back(QWidget::mouseGrabber());
            return browserTakesIt;
        });
        box = std::make_unique<CAboutBox>(nullptr, scheme);
        box->show();
    }
    void TearDown() override {
        // The box goes first, so it never outlives the fake dialogs and opener it was given.
        box.reset();
        platform::setUrlOpener({});
        platform::setDialogs(nullptr);
    }

    // Through the window system, as a press anywhere on the screen reaches the box holding the
    // mouse.
    void ClickAt(QPoint inBox, Qt::MouseButton button = Qt::LeftButton) {
        // Sent to the box's window handle rather than the widget, so a point outside the box still
        // arrives there, as it does while the box holds the grab.
        QTest::mouseClick(box->windowHandle(), button, {}, inBox);
    }
    QPoint On(int linkId) { return box->Link(linkId)->geometry().center(); }

    ColorScheme scheme = Scheme();
    FakeDialogs dialogs;
    std::vector<QUrl> opened;
    std::vector<QWidget*> grabbersDuringOpen;
    bool browserTakesIt = true;
    std::unique_ptr<CAboutBox> box;
};

}  // namespace

TEST_F(AboutBoxTest, BorderlessCentredWithNameLogoAndLinks) {
    EXPECT_TRUE(box->windowFlags() & Qt::FramelessWindowHint);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_LE((box->frameGeometry().center() - screen.center()).manhattanLength(), 2);

    EXPECT_EQ(box->Title()->text(), "Thrumbleworx " THRUMBLEWORX_VERSION);
    const QLabel* logo = box->findChild<QLabel*>(QString::number(CAboutBox::ID_LOGO));
    ASSERT_EQ(logo, box->Logo());
    EXPECT_EQ(logo->text(), CAboutBox::LogoText());
    EXPECT_TRUE(QFontInfo(logo->font()).fixedPitch());
    // The logo is laid out whole: no line is cut off.
    EXPECT_GE(logo->width(),
              logo->fontMetrics().horizontalAdvance(CAboutBox::LogoText().split('\n').first()));

    for (int id : {CAboutBox::ID_LINK, CAboutBox::ID_LINK_MORE}) {
        const MLink* part = box->Link(id);
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(box->findChild<MLink*>(QString::number(id)), part);
        EXPECT_EQ(part->GetUrl(), CAboutBox::pageUrl);
        EXPECT_EQ(part->GetUnderline(), 1);
        EXPECT_TRUE(part->font().underline());
        EXPECT_TRUE(part->IsAttached());
    }
    // Both parts share one address but must show different text.
    EXPECT_NE(box->Link(CAboutBox::ID_LINK)->text(), box->Link(CAboutBox::ID_LINK_MORE)->text());
}

TEST_F(AboutBoxTest, ColoursOfTheScheme) {
    const QImage picture = box->grab().toImage();
    // Pixel (1,1) is taken as background, which must be the scheme's face colour.
    EXPECT_EQ(platform::FromQColor(picture.pixelColor(1, 1)), scheme.face);
    EXPECT_TRUE(Shows(picture, scheme.faceLight)) << "name and version";
    EXPECT_TRUE(Shows(picture, scheme.faceShadow)) << "logo";
    EXPECT_TRUE(Shows(picture, scheme.baseColor)) << "links";
    for (int id : {CAboutBox::ID_LINK, CAboutBox::ID_LINK_MORE}) {
        MLink* part = box->Link(id);
        EXPECT_EQ(part->TextColor(), scheme.baseColor);
        part->SetVisited(true);
        EXPECT_EQ(part->TextColor(), scheme.baseColor) << "visited or not";
    }
}

TEST_F(AboutBoxTest, HoldsTheMouseFromOpening) {
    EXPECT_EQ(QWidget::mouseGrabber(), box.get());
}

TEST_F(AboutBoxTest, WhatClosesTheBox) {
    enum Kind { Click, Key };
    struct Case {
        const char* what;
        Kind kind;
        QPoint at;  // Click: where in the box (negative: outside it)
        Qt::MouseButton button;
        Qt::Key key;
        bool closes;
    };
    // The click points for the logo, the title and the link are left empty here and filled in
    // after the box is laid out, matched by the case's text.
    const Case cases[] = {
        {"left click outside", Click, {-30, -30}, Qt::LeftButton, Qt::Key_unknown, true},
        {"left click far right", Click, {5000, 10}, Qt::LeftButton, Qt::Key_unknown, true},
        {"left click on the logo", Click, {}, Qt::LeftButton, Qt::Key_unknown, true},
        {"left click on the title", Click, {}, Qt::LeftButton, Qt::Key_unknown, true},
        {"right click outside", Click, {-30, -30}, Qt::RightButton, Qt::Key_unknown, false},
        {"right click on a link", Click, {}, Qt::RightButton, Qt::Key_unknown, false},
        {"Escape", Key, {}, Qt::NoButton, Qt::Key_Escape, true},
        {"Enter", Key, {}, Qt::NoButton, Qt::Key_Return, true},
        {"a letter", Key, {}, Qt::NoButton, Qt::Key_A, true},
        {"Shift alone", Key, {}, Qt::NoButton, Qt::Key_Shift, false},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh box, since a case that closes it would leave nothing for the next
        // one; replacing box destroys the previous one.
        box = std::make_unique<CAboutBox>(nullptr, scheme);
        box->show();
        const std::string what = c.what;
        QPoint at = c.at;
        if (what == "left click on the logo") {
            at = box->Logo()->geometry().center();
        } else if (what == "left click on the title") {
            // Two pixels inside the title's corner, so the click lands on the title itself.
            at = box->Title()->geometry().topLeft() + QPoint(2, 2);
        } else if (what == "right click on a link") {
            at = On(CAboutBox::ID_LINK);
        }
        if (c.kind == Click) {
            ClickAt(at, c.button);
        } else {
            QTest::keyClick(box.get(), c.key);
        }
        // A box that closes is hidden; one that stays must still hold the grab, so a right click
        // or Shift alone does not give it away.
        EXPECT_EQ(!box->isVisible(), c.closes) << c.what;
        if (!c.closes) {
            EXPECT_EQ(QWidget::mouseGrabber(), box.get()) << c.what;
        }
    }
    // No case may open the page, not even a right click on a link.
    EXPECT_TRUE(opened.empty());
}

TEST_F(AboutBoxTest, AClickOnALinkOpensThePageAndTheBoxStaysWithTheMouse) {
    for (int id : {CAboutBox::ID_LINK, CAboutBox::ID_LINK_MORE}) {
        // Both with the box holding the mouse and without it, the page must open exactly once and
        // the box must end up holding the mouse again.
        for (bool holding : {true, false}) {
            opened.clear();
            grabbersDuringOpen.clear();
            if (!holding) {
                box->releaseMouse();  // the press reaches the link itself
            }
            ClickAt(On(id));
            ASSERT_EQ(opened.size(), 1u) << id << holding;
            EXPECT_EQ(opened[0], QUrl(CAboutBox::pageUrl));
            EXPECT_EQ(grabbersDuringOpen[0], nullptr) << "the browser gets the pointer";
            EXPECT_TRUE(box->isVisible());
            EXPECT_EQ(QWidget::mouseGrabber(), box.get()) << "taken again";
            EXPECT_TRUE(dialogs.texts.empty());
        }
    }
    // The second press of a double-click opens nothing more.
    opened.clear();
    // opened was cleared just before, so a count of one means the double-click's second press
    // added nothing.
    QTest::mouseDClick(box->windowHandle(), Qt::LeftButton, {}, On(CAboutBox::ID_LINK));
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_TRUE(box->isVisible());
}

TEST_F(AboutBoxTest, AFailedOpenReportsWithoutHoldingTheMouse) {
    // Makes the fake opener report failure, so the box must show its own error message.
    browserTakesIt = false;
    ClickAt(On(CAboutBox::ID_LINK_MORE));
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(dialogs.beeps, 1);
    ASSERT_EQ(dialogs.texts.size(), 1u);
    EXPECT_EQ(dialogs.texts[0],
              "Unable to open hyperlink:\n\nThere is no application associated\nwith the given "
              "filename extension.");
    // The grab is let go before the message box appears so that the message can be answered, and
    // taken back afterwards.
    EXPECT_EQ(dialogs.grabbersDuringBox[0], nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(QWidget::mouseGrabber(), box.get());
}

TEST_F(AboutBoxTest, HandCursorOverTheLinksOnlyAndNoPointerElsewhere) {
    struct Case {
        const char* where;
        QPoint at;
        const char* cursor;
    };
    // The cases run in order from link to logo to second link to outside, so each one checks that
    // the cursor changes as the pointer moves on.
    const Case cases[] = {
        {"link", On(CAboutBox::ID_LINK), "HANDCUR"},
        {"logo", box->Logo()->geometry().center(), "NOCUR"},
        {"second link part", On(CAboutBox::ID_LINK_MORE), "HANDCUR"},
        {"outside", QPoint(-40, 5), "NOCUR"},
    };
    EXPECT_TRUE(SameCursor(box->cursor(), "NOCUR"));
    for (const Case& c : cases) {
        QTest::mouseMove(box->windowHandle(), c.at);
        EXPECT_TRUE(SameCursor(box->cursor(), c.cursor)) << c.where;
    }
    // The link widget carries the hand cursor itself, not only the box while the pointer is over
    // it.
    EXPECT_TRUE(SameCursor(box->Link(CAboutBox::ID_LINK)->cursor(), "HANDCUR"));
}

TEST(AboutBox, ShownModallyOverItsOwnerUntilClosed) {
    QWidget owner;
    owner.resize(300, 170);
    owner.show();
    bool shown = false;
    bool holdsTheMouse = false;
    // ShowAboutBox blocks in its own event loop, so the checks and the closing click run from a
    // timer that fires inside that loop.
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        shown = dynamic_cast<CAboutBox*>(modal) != nullptr && modal->parentWidget() == &owner;
        holdsTheMouse = modal != nullptr && QWidget::mouseGrabber() == modal;
        if (modal != nullptr) {
            // A left click outside the box closes it, which ends ShowAboutBox.
            QTest::mouseClick(modal->windowHandle(), Qt::LeftButton, {}, QPoint(-20, -20));
        }
    });
    // Should the click miss, the box still ends so that the run does not hang.
    QTimer::singleShot(20000, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modal->close();
        }
    });
    ShowAboutBox(&owner, Scheme());
    EXPECT_TRUE(shown);
    EXPECT_TRUE(holdsTheMouse);
    // Once the call returns, no modal widget is left and no one holds the mouse.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}
