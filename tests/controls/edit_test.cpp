/*
 * Tests MEdit as Create sets it up for an owner widget, and what it keeps afterwards. Create turns
 * a size and an alignment word into a raw window style, a focus policy and a horizontal alignment.
 * ToggleStyle flips the tab stop, and the focus policy follows. The remaining tests cover text and
 * back colours, where colour 0 means the system colours and an external brush outlasts SetColors.
 * They also cover the modified flag, dropping the selection on a real focus loss, the field's own
 * font against a caller's font, and HostOf, which gives the owner only while it is a ControlHost.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QTest>
#include <QWidget>

#include "controls/control_host.h"
#include "controls/medit.h"
#include "controls/utilities.h"
#include "platform/gui/window_style.h"

using platform::Rgb;

TEST(Edit, StyleFromSizeAndAlignment) {
    // One setup, with size, alignment word, and the style word, focus policy and horizontal
    // alignment it should produce.
    struct Case {
        int cx, cy;
        const char* alignment;
        std::uint32_t style;
        Qt::FocusPolicy focus;
        Qt::Alignment horizontal;
    };
    // A zero width or a zero height gives ClickFocus and a style word different from the sized
    // rows. The alignment word "middle" comes out as left alignment.
    const Case cases[] = {
        {53, 13, "center", 0x54010181, Qt::StrongFocus, Qt::AlignHCenter},
        {707, 13, "left", 0x54010180, Qt::StrongFocus, Qt::AlignLeft},
        {21, 15, "right", 0x54010182, Qt::StrongFocus, Qt::AlignRight},
        {0, 15, "center", 0x54000181, Qt::ClickFocus, Qt::AlignHCenter},
        {21, 0, "middle", 0x54000180, Qt::ClickFocus, Qt::AlignLeft},
    };
    for (const Case& c : cases) {
        QWidget owner;
        MEdit edit;
        // Create takes id 3, the owner, two colours, position 4,5, the size and the alignment
        // word.
        edit.Create(3, &owner, Rgb(1, 1, 1), Rgb(2, 2, 2), 4, 5, c.cx, c.cy, c.alignment);
        EXPECT_EQ(platform::windowStyle(&edit), c.style) << c.cx << c.alignment;
        EXPECT_EQ(edit.focusPolicy(), c.focus);
        EXPECT_EQ(edit.alignment() & Qt::AlignHorizontal_Mask, c.horizontal);
        // GetRect is left, top, right, bottom; for example 53 by 13 at 4,5 gives {4, 5, 57, 18}.
        EXPECT_EQ(edit.GetRect(), (platform::Rect{4, 5, 4 + c.cx, 5 + c.cy}));
        EXPECT_EQ(edit.parentWidget(), &owner);
    }
}

TEST(Edit, ToggleStyleRemovesTheTabStopAndTwiceRestoresIt) {
    QWidget owner;
    MEdit edit;
    edit.Create(3, &owner, 0, 0, 0, 166, 707, 13, "left");
    const std::uint32_t style = platform::windowStyle(&edit);
    // ToggleStyle returns the resulting style. The first call clears the tab stop and drops the
    // focus to ClickFocus; the second gives back the same word and StrongFocus.
    EXPECT_EQ(ToggleStyle(&edit, platform::WS_TABSTOP), style & ~platform::WS_TABSTOP);
    EXPECT_EQ(edit.focusPolicy(), Qt::ClickFocus);
    EXPECT_EQ(ToggleStyle(&edit, platform::WS_TABSTOP), style);
    EXPECT_EQ(edit.focusPolicy(), Qt::StrongFocus);
}

TEST(Edit, ColourZeroMeansTheSystemColours) {
    QWidget owner;
    MEdit edit;
    edit.Create(3, &owner, 0, 0, 0, 0, 50, 13, "left");
    // Both colours passed as 0: text takes the highlight system colour, the back takes the
    // button-face colour, and the palette's Text role follows.
    EXPECT_EQ(edit.GetTextColor(), platform::sysColor(platform::COLOR_HIGHLIGHT));
    EXPECT_EQ(edit.GetBackColor(), platform::sysColor(platform::COLOR_BTNFACE));
    EXPECT_EQ(edit.palette().color(QPalette::Text),
              platform::ToQColor(platform::sysColor(platform::COLOR_HIGHLIGHT)));
}

TEST(Edit, ExternalBrushSurvivesSetColors) {
    QWidget owner;
    MEdit edit;
    edit.Create(3, &owner, 0, 0, 0, 0, 50, 13, "left");
    edit.SetColors(Rgb(10, 20, 30), Rgb(40, 50, 60));
    // Without an external brush, the brush follows the back colour given to SetColors.
    EXPECT_EQ(edit.GetBrush().color(), QColor(40, 50, 60));
    edit.SetExternalBrush(QBrush(QColor(7, 8, 9)));
    // Once an external brush is set, SetColors still changes the text colour, but the brush and
    // the palette's Base role keep the external colour.
    edit.SetColors(Rgb(11, 21, 31), Rgb(41, 51, 61));
    EXPECT_EQ(edit.GetBrush().color(), QColor(7, 8, 9));
    EXPECT_EQ(edit.GetTextColor(), Rgb(11, 21, 31));
    EXPECT_EQ(edit.palette().color(QPalette::Base), QColor(7, 8, 9));
    EXPECT_EQ(edit.palette().color(QPalette::Text), QColor(11, 21, 31));
}

TEST(Edit, TypingSetsTheModifiedFlagAndSetTextClearsIt) {
    QWidget owner;
    owner.resize(100, 40);
    MEdit edit;
    edit.Create(3, &owner, 0, 0, 0, 0, 50, 13, "left");
    owner.show();
    // SetText clears the modified flag. The typed key lands after the set text, giving "1264".
    edit.SetText("126");
    EXPECT_FALSE(edit.isModified());
    QTest::keyClicks(&edit, "4");
    EXPECT_TRUE(edit.isModified());
    EXPECT_EQ(edit.GetText(), "1264");
    edit.SetText("90");
    EXPECT_FALSE(edit.isModified());
    EXPECT_EQ(edit.GetText(), "90");
}

TEST(Edit, NoTextStaysSelectedWhenTheFocusGoes) {
    QWidget owner;
    owner.resize(100, 40);
    MEdit edit;
    edit.Create(3, &owner, 0, 0, 0, 0, 50, 13, "left");
    owner.show();
    edit.SetText("hello");
    edit.selectAll();
    ASSERT_TRUE(edit.hasSelectedText());
    // Opening a popup menu is no focus loss: the menu gives the focus back.
    QFocusEvent popup(QEvent::FocusOut, Qt::PopupFocusReason);
    QApplication::sendEvent(&edit, &popup);
    EXPECT_TRUE(edit.hasSelectedText());
    // Tabbing away and the window losing activation both count as losing the focus, so each clears
    // the selection; it is selected afresh before each one.
    for (Qt::FocusReason reason : {Qt::TabFocusReason, Qt::ActiveWindowFocusReason}) {
        edit.selectAll();
        QFocusEvent out(QEvent::FocusOut, reason);
        QApplication::sendEvent(&edit, &out);
        EXPECT_FALSE(edit.hasSelectedText()) << reason;
    }
}

TEST(Edit, OwnFontUntilACallersFontIsGiven) {
    QWidget owner;
    MEdit edit;
    edit.Create(3, &owner, 0, 0, 0, 0, 50, 13, "left");
    EXPECT_EQ(edit.font().pixelSize(), 9);  // 7 points at 96 dots per inch
    QFont big = edit.font();
    big.setPixelSize(20);
    // SetExternalFont takes the caller's font by pointer; afterwards IsFontExternal holds and the
    // field shows that font's size.
    edit.SetExternalFont(&big);
    EXPECT_TRUE(edit.IsFontExternal());
    EXPECT_EQ(edit.font().pixelSize(), 20);
    EXPECT_FALSE(edit.acceptDrops());
    EXPECT_EQ(edit.cursor().shape(), Qt::BitmapCursor);  // TEXTCUR
}

TEST(Edit, AFieldReachesItsOwnerOnlyWhileThatIsAControlHost) {
    MEdit field;
    // HostOf follows the field's current parent: null before Create, the host while it is the
    // parent.
    EXPECT_EQ(HostOf(field), nullptr);  // not created
    {
        ControlHost host;
        field.Create(3, &host, 0, 0, 0, 0, 50, 13, "left");
        EXPECT_EQ(HostOf(field), &host);
        field.setParent(nullptr);  // the field outlives the host it leaves
    }
    // Once the field has left the host, HostOf gives null even though the host is gone.
    EXPECT_EQ(HostOf(field), nullptr);

    QWidget plain;
    MEdit other;
    other.Create(4, &plain, 0, 0, 0, 0, 50, 13, "left");
    // A plain QWidget owner is no ControlHost, so HostOf gives null.
    EXPECT_EQ(HostOf(other), nullptr);
}
