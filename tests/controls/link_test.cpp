/*
 * Tests MLink, which acts as a plain label until Attach and then as a hyperlink. Once attached, it
 * fills its text and address from each other, underlines by mode and turns to its hover colour
 * while hovering. A watch timer ends the hover look once the pointer has left. A click hands the
 * address to the URL opener: success shows the visited colour, failure beeps and reports through
 * the dialogs. The fixture installs FakeDialogs and an opener that records every URL and answers
 * browserTakesIt, and undoes both in TearDown. Shows scans a grab of the dialog, so colours are
 * checked as they appear on screen.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QMouseEvent>
#include <QStyleHints>
#include <QTest>
#include <QUrl>
#include <QWidget>
#include <string>
#include <vector>

#include "controls/mlink.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/url_opener.h"

using platform::Color;
using platform::Rgb;

namespace {

// Answers the boxes and counts the beeps.
class FakeDialogs : public platform::Dialogs {
public:
    int messageBox(QWidget* owner, const std::string& text, const std::string&) override {
        owners.push_back(owner);
        texts.push_back(text);
        // Records who owned the box and what it said, and always answers IDOK.
        return platform::IDOK;
    }
    // The colour chooser always declines.
    std::optional<Color> chooseColor(QWidget*, Color, std::array<Color, 16>&) override {
        return std::nullopt;
    }
    void beep() override { ++beeps; }

    std::vector<QWidget*> owners;
    std::vector<std::string> texts;
    int beeps = 0;
};

// A dialog with one link on it, whose browser never starts: the addresses it is given are
// kept, and it takes them or not as the test says.
class LinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setDialogs(&dialogs);
        // The opener captures this fixture, and TearDown removes it, so it is not used once the
        // fixture is gone.
        platform::setUrlOpener([this](const QUrl& url) {
            opened.push_back(url);
            return browserTakesIt;
        });
        dialog.resize(300, 100);
        // An opaque white background for the dialog, so the link colours Shows looks for stand out
        // against it.
        dialog.setAutoFillBackground(true);
        QPalette p = dialog.palette();
        p.setColor(QPalette::Window, Qt::white);
        dialog.setPalette(p);
        QFont big = link.font();
        // A 24 pixel font in a 250 by 40 box gives the grabbed text enough solid pixels for Shows
        // to find its colour.
        big.setPixelSize(24);
        link.setFont(big);
        link.setGeometry(10, 10, 250, 40);
        dialog.show();
    }
    void TearDown() override {
        platform::setUrlOpener({});
        platform::setDialogs(nullptr);
    }

    // Moves the real pointer, taking a point in link coordinates to global ones.
    void PointerTo(QPoint inLink) { QCursor::setPos(link.mapToGlobal(inLink)); }
    // Whether the link's text shows in that colour on screen.
    bool Shows(Color colour) {
        const QImage picture = dialog.grab().toImage();
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                if (platform::FromQColor(picture.pixelColor(x, y)) == colour) {
                    return true;
                }
            }
        }
        return false;
    }

    FakeDialogs dialogs;
    std::vector<QUrl> opened;
    bool browserTakesIt = true;
    QWidget dialog;
    // Declared after the dialog, so the link is destroyed first and leaves its parent before the
    // dialog goes.
    MLink link{&dialog};
};

const char* const page = "https://thrumbleworx.org/";
const std::string unable = "Unable to open hyperlink:\n\n";

}  // namespace

TEST_F(LinkTest, TextAndAddressFillEachOther) {
    struct Case {
        const char* text;
        const char* url;
        const char* shownText;
        const char* address;
    };
    // An empty text takes the address, an empty address takes the text, and when both are given
    // they stay separate.
    const Case cases[] = {
        {"", page, page, page},
        {page, "", page, page},
        {"news and updates", page, "news and updates", page},
    };
    for (const Case& c : cases) {
        MLink l(&dialog);
        l.setText(c.text);
        l.SetUrl(c.url);
        EXPECT_TRUE(l.toolTip().isEmpty()) << "a plain label before Attach";
        l.Attach();
        EXPECT_EQ(l.text().toStdString(), c.shownText);
        EXPECT_EQ(l.GetUrl(), c.address);
        EXPECT_EQ(l.toolTip().toStdString(), c.address);
        EXPECT_EQ(l.cursor().shape(), Qt::BitmapCursor) << "HANDCUR";
    }
    // After Attach, SetUrl updates the address and the tooltip but leaves the text already shown.
    link.setText(page);
    link.Attach();
    link.SetUrl("https://example.org/");
    EXPECT_EQ(link.toolTip(), "https://example.org/");
    EXPECT_EQ(link.text(), page);
}

TEST_F(LinkTest, UnderlineModesWhileHoveringAndAfter) {
    struct Case {
        int mode;
        bool before, hovering, after;
    };
    // Mode -1 underlines only while hovering, 0 never and 1 always.
    const Case cases[] = {
        {-1, false, true, false},
        {0, false, false, false},
        {1, true, true, true},
    };
    for (const Case& c : cases) {
        MLink l(&dialog);
        l.setText(page);
        l.setGeometry(10, 10, 250, 40);
        l.show();
        l.Attach();
        l.SetUnderline(c.mode);
        EXPECT_EQ(l.font().underline(), c.before) << c.mode;
        EXPECT_EQ(l.TextColor(), MLink::defaultLinkColor);

        // A real mouse move starts the hover, and the colour switches to the hover colour.
        QTest::mouseMove(&l, QPoint(5, 5));
        EXPECT_TRUE(l.IsHovering()) << c.mode;
        EXPECT_EQ(l.font().underline(), c.hovering) << c.mode;
        EXPECT_EQ(l.TextColor(), MLink::defaultHoverColor);

        // The pointer goes to y 80, below the 40 pixel high link, and the timer tick, called
        // directly, ends the hover with no mouse message at all.
        QCursor::setPos(l.mapToGlobal(QPoint(5, 80)));
        l.OnHoverTimer();
        EXPECT_FALSE(l.IsHovering()) << c.mode;
        EXPECT_EQ(l.font().underline(), c.after) << c.mode;
        EXPECT_EQ(l.TextColor(), MLink::defaultLinkColor);
    }
}

TEST_F(LinkTest, AttachingStartsInModeMinusOneWithoutUnderline) {
    link.setText(page);
    link.SetUnderline(1);  // only stored: not attached yet
    EXPECT_FALSE(link.font().underline());
    link.Attach();
    // Attach resets the mode to -1 whatever was stored before it.
    EXPECT_EQ(link.GetUnderline(), -1);
    EXPECT_FALSE(link.font().underline());
    link.SetUnderline(1);
    EXPECT_TRUE(link.font().underline());
}

TEST_F(LinkTest, HoverLookGoesWhenThePointerLeftWithoutAMouseMessage) {
    link.setText(page);
    link.Attach();
    PointerTo(QPoint(5, 5));
    link.OnMouseMove();
    ASSERT_TRUE(link.IsHovering());
    EXPECT_TRUE(link.IsHoverWatchRunning());

    link.OnHoverTimer();  // still over the link
    EXPECT_TRUE(link.IsHovering());
    EXPECT_TRUE(link.IsHoverWatchRunning());

    PointerTo(QPoint(-20, 5));  // the link hears nothing of this
    link.OnHoverTimer();
    // The tick finds the pointer outside, so it ends the hover, drops the underline and stops its
    // own watch.
    EXPECT_FALSE(link.IsHovering());
    EXPECT_FALSE(link.font().underline());
    EXPECT_FALSE(link.IsHoverWatchRunning());

    // The watch runs by itself: the look goes with no call from here.
    PointerTo(QPoint(5, 5));
    link.OnMouseMove();
    PointerTo(QPoint(5, 90));
    // Waits up to ten seconds while events run, so the watch timer has to fire by itself.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !link.IsHovering(); }, 10000));
    EXPECT_FALSE(link.IsHoverWatchRunning());
}

TEST_F(LinkTest, SuccessfulOpenShowsTheVisitedColour) {
    link.setText(page);
    link.Attach();
    // A click while hovering that the opener accepts marks the link visited and ends the hover, so
    // the visited colour shows instead of the hover colour.
    link.OnMouseMove();
    link.OnClicked();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl(page));
    EXPECT_TRUE(link.IsVisited());
    EXPECT_FALSE(link.IsHovering());
    EXPECT_EQ(link.TextColor(), MLink::defaultVisitedColor);
    EXPECT_TRUE(Shows(MLink::defaultVisitedColor));
    EXPECT_EQ(dialogs.beeps, 0);
    EXPECT_TRUE(dialogs.texts.empty());
}

TEST_F(LinkTest, FailedOpenBeepsReportsAndShowsTheLinkColourAgain) {
    link.setText(page);
    link.Attach();
    // Visited first, so the failure has to turn it back to the link colour.
    link.SetVisited(true);
    ASSERT_TRUE(Shows(MLink::defaultVisitedColor));
    browserTakesIt = false;
    link.OnClicked();
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(dialogs.beeps, 1);
    ASSERT_EQ(dialogs.texts.size(), 1u);
    // The message is the fixed prefix plus the reason used when the opener refuses the address.
    EXPECT_EQ(dialogs.texts[0],
              unable + "There is no application associated\nwith the given filename extension.");
    // The box is owned by the link's parent dialog.
    EXPECT_EQ(dialogs.owners[0], &dialog);
    EXPECT_FALSE(link.IsVisited());
    EXPECT_TRUE(Shows(MLink::defaultLinkColor));
    EXPECT_FALSE(Shows(MLink::defaultVisitedColor));
}

TEST_F(LinkTest, OnlyWebAddressesAreHandedOn) {
    struct Case {
        const char* address;
        int result;
    };
    // Surrounding spaces and an upper-case HTTP scheme are accepted. Other schemes and a bare path
    // are denied, while an empty address, one with no host and one holding a quote and spaces
    // count as not found. The opener is reached only for URL_OPENED.
    const Case cases[] = {
        {page, URL_OPENED},
        {"  HTTP://Thrumbleworx.org/loops?id=4  ", URL_OPENED},
        {"file:///etc/passwd", URL_ACCESS_DENIED},
        {"javascript:alert(1)", URL_ACCESS_DENIED},
        {"mailto:someone@thrumbleworx.org", URL_ACCESS_DENIED},
        {"ftp://thrumbleworx.org/", URL_ACCESS_DENIED},
        {"/usr/bin/xterm", URL_ACCESS_DENIED},
        {"", URL_NOT_FOUND},
        {"https://", URL_NOT_FOUND},
        {"http://thrumbleworx.org/\"; rm -rf ~", URL_NOT_FOUND},
    };
    for (const Case& c : cases) {
        opened.clear();
        EXPECT_EQ(MLink::OpenUrl(c.address), c.result) << c.address;
        EXPECT_EQ(opened.size(), c.result == URL_OPENED ? 1u : 0u) << c.address;
    }
}

TEST_F(LinkTest, ARefusedAddressIsReportedAndNothingStarts) {
    // The address is taken from the text. Its scheme is refused before the opener is reached, yet
    // it still beeps and reports access denied.
    link.setText("file:///bin/sh");
    link.Attach();
    link.OnClicked();
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(dialogs.beeps, 1);
    ASSERT_EQ(dialogs.texts.size(), 1u);
    EXPECT_EQ(dialogs.texts[0],
              unable + "The operating system denied\naccess to the specified file.");
}

TEST_F(LinkTest, ErrorTexts) {
    struct Case {
        int code;
        const char* text;
    };
    // Codes with no text of their own are reported as Unknown Error with the number itself, for
    // example 7 and -3.
    const Case cases[] = {
        {URL_NOT_FOUND, "The specified file was not found."},
        {0, "The operating system is out\nof memory or resources."},
        {26, "A sharing violation occurred. "},
        {30,
         "The DDE transaction could not\nbe completed because other DDE transactions\nwere "
         "being processed."},
        {7, "Unknown Error (7) occurred."},
        {-3, "Unknown Error (-3) occurred."},
    };
    for (const Case& c : cases) {
        dialogs.texts.clear();
        link.ReportOpenError(c.code);
        ASSERT_EQ(dialogs.texts.size(), 1u);
        EXPECT_EQ(dialogs.texts[0], unable + c.text) << c.code;
    }
}

TEST_F(LinkTest, APressOpensOnceAndADoubleClickDoesNotOpenTwice) {
    link.setText(page);
    QTest::mouseClick(&link, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(opened.empty()) << "a plain label before Attach";
    link.Attach();
    QTest::mouseClick(&link, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(opened.size(), 1u);
    // A right click does not open the link.
    QTest::mouseClick(&link, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(opened.size(), 1u);
    // Through the window system, which turns the second press into a double-click.
    opened.clear();
    // Sent as a real double-click through the window, so the second press arrives as a
    // double-click, and the link opens once.
    QTest::mouseDClick(dialog.windowHandle(), Qt::LeftButton, {},
                       link.mapTo(&dialog, QPoint(5, 5)));
    EXPECT_EQ(opened.size(), 1u);

    // Window systems that deliver the second press as a press too.
    opened.clear();
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    // Three plain presses at 100000 ms, half an interval later and three intervals later: the
    // second falls inside the double-click interval and is ignored, so two opens.
    for (quint64 time : {100000ull, 100000ull + interval / 2, 100000ull + 3ull * interval}) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), link.mapToGlobal(QPointF(5, 5)),
                          Qt::LeftButton, Qt::LeftButton, {});
        press.setTimestamp(time);
        QApplication::sendEvent(&link, &press);
    }
    EXPECT_EQ(opened.size(), 2u);
}

TEST_F(LinkTest, CallersColours) {
    link.setText(page);
    link.Attach();
    const Color link1 = Rgb(10, 120, 30), visited1 = Rgb(140, 20, 60), hover1 = Rgb(30, 40, 200);
    // SetColors replaces all three colours: the link colour shows at first, and hovering shows the
    // hover colour in its place.
    link.SetColors(link1, visited1, hover1);
    EXPECT_TRUE(Shows(link1));
    link.OnMouseMove();
    EXPECT_TRUE(Shows(hover1));
    EXPECT_FALSE(Shows(link1));
}
