/*
 * Builds one fixed-size window showing the panel's controls filled with sample values, with a
 * catalogue of the small bitmaps and the cursors below them. The constructor sets the colour
 * scheme first, because every builder reads it, then builds the global strip, four sample strips,
 * the measure popup and the catalogue, in that order. Make and MakeEdit give each control to
 * controls_ or edits_, so the window owns every control for its whole life. The popup is created
 * in the constructor but placed and opened only in showEvent; paintEvent draws over the hosted
 * controls the hot spots the catalogue recorded, and the program icon.
 */
#include "tools/gallery/gallery_window.h"

#include <QPaintEvent>
#include <QPainter>
#include <string>

#include <QShowEvent>
#include <cstdint>
#include <vector>

#include "controls/mbitmap.h"
#include "controls/mbmp_button.h"
#include "controls/mslider.h"
#include "controls/mtoggle_button.h"
#include "document/control_ids.h"
#include "panel/measure_selector.h"
#include "panel/sample_strip.h"
#include "panel/tempo_dial.h"
#include "platform/gui/artwork.h"
#include "platform/gui/font.h"
#include "resources/artwork_list.h"

namespace {

// The window cannot be resized, so the catalogue wraps its rows against windowWidth.
constexpr int windowWidth = 860;
constexpr int windowHeight = 440;
// popupTop is the window y where showEvent puts the measure popup; catalogueTop is where the first
// catalogue row starts.
constexpr int popupTop = 190;
constexpr int catalogueTop = 222;

// A caption in a chosen font, as the strips' number labels draw theirs.
class Label : public MWnd {
public:
    void SetFont(const QFont& f) { font_ = f; }
    // Nothing is drawn when the label is hidden or outside the clip region; the saved state undoes
    // the font and colour changes, and the label's rect is then removed from the clip region, so
    // later drawing on the same context leaves the caption alone.
    void Draw(DeviceContext& dc) override {
        if (!visible || !dc.RectVisible(rect)) {
            return;
        }
        const DeviceContext::State saved = dc.Save();
        dc.SelectFont(font_);
        dc.FillRect(rect, backColor);
        dc.SetTextColor(foreColor);
        dc.DrawText(text, rect,
                    platform::DT_CENTER | platform::DT_VCENTER | platform::DT_SINGLELINE);
        dc.Restore(saved);
        dc.ExcludeClipRect(rect);
    }

private:
    // The default font until SetFont replaces it.
    QFont font_ = platform::pointFont("Arial", 70);
};

}  // namespace

GalleryWindow::GalleryWindow(Color base) {
    scheme_.SetBase(base);
    // Built before the strips, since BuildStrip hands this brush to each of them.
    panelBrush_ = QBrush(platform::ToQColor(scheme_.baseColor));
    setWindowTitle(QStringLiteral("Thrumbleworx gallery"));
    setWindowIcon(platform::programIcon());
    setFixedSize(windowWidth, windowHeight);
    SetBackgroundColor(platform::ToQColor(scheme_.face));
    SetDefaultCursor(platform::loadCursorResource("NOCUR"));
    SetRightPressForwarded(true);
    BuildGlobalStrip();
    // Columns are numbered from 1 because BuildStrip uses the column both as the strip's name and,
    // less one, as its index.
    for (int column = 1; column <= 4; ++column) {
        BuildStrip(column);
    }
    BuildPopup();
    BuildCatalogue();
}

GalleryWindow::~GalleryWindow() = default;

// The reference stays valid as edits_ grows, because the vector moves only the unique_ptrs, never
// the MEdit objects.
MEdit& GalleryWindow::MakeEdit() {
    edits_.push_back(std::make_unique<MEdit>());
    return *edits_.back();
}

void GalleryWindow::BuildGlobalStrip() {
    const ColorScheme& s = scheme_;
    auto& background = Make<MBitmap>();
    background.Create(BACKGROUND_ID, "GLOBALBMP", 0, 0, this, "GLOBALBMP");
    background.SetColors(s.baseColor, s.baseLighter);

    auto& play = Make<MToggleButton>();
    play.Create(PLAY_BUTTON_ID, "PLAYBTN", 36, 60, this, "PLAY2UP", "PLAY2DN");
    play.SetCursorName("PUSHCUR");
    play.SetPressedColors(s.faceShadow, s.face, s.baseShade, s.baseLight);
    auto& sound = Make<MToggleButton>();
    sound.Create(SOUND_BUTTON_ID, "MUTEBTN", 40, 92, this, "ONOFFUP", "ONOFFDN");
    sound.SetCursorName("PUSHCUR");
    sound.SetPressedColors(s.baseLight, s.baseColor, s.baseShade, s.baseLight);
    // The sound button starts in its pressed state.
    sound.SetState(1);

    auto& tempo = Make<CTempoDial>();
    tempo.Create(TEMPO_DIAL_ID, 18, 146, "UPARROW", 0, 0, "DNARROW", 0, 9, this, 7, 3, 53, 13, 0, 0,
                 0, 0, 0, 0, 0, 0, false);
    tempo.SetTransparent(false);
    tempo.SetLiveTyping(false);
    tempo.SetDialColors(s.baseLight, s.baseShade, s.baseShade, s.baseLight, 0, 0, 0);
    // Each row gives one fader: volume runs from 0 to 100 and starts at 80, transpose runs from
    // -59 to 67 and starts at 0, with big steps of 10 and 12.
    struct Fader {
        int id, x, minimum, maximum, bigStep, value;
    };
    for (const Fader& f : {Fader{VOLUME_FADER_ID, 2, 0, 100, 10, 80},
                           Fader{TRANSPOSE_FADER_ID, 10, -59, 67, 12, 0}}) {
        auto& fader = Make<CValueDial>();
        fader.Create(f.id, f.x, 2, "UPARROW", 0, 144, "DNARROW", 0, 153, this, 0, 0, 0, 0,
                     f.minimum, f.maximum, f.bigStep, 0, 0, 6, 135, 2, false);
        fader.HideText();
        fader.SetDialColors(s.baseLight, s.baseShade, s.baseShade, s.baseLight, s.baseLight,
                            s.baseShade, s.face);
        fader.SetValue(f.value);
    }

    // The menu buttons: the menus behind them are not part of the gallery.
    struct Menu {
        const char* name;
        const char* cursor;
        Color fore, back;
    };
    // A menu's name also gives its bitmap names and its id: FILE uses FILEUP and FILEDN, and EDIT
    // and MIDI take the ids after FILE_MENU_BUTTON_ID.
    const Menu menus[] = {{"FILE", "FCUR", s.baseLight, s.baseShade},
                          {"EDIT", "ECUR", s.face, s.faceShadow},
                          {"MIDI", "MCUR", s.baseShade, s.baseLight}};
    // The bound of 3 is the number of rows in menus.
    for (int i = 0; i < 3; ++i) {
        auto& menu = Make<MBmpButton>();
        const std::string name = menus[i].name;
        // Buttons sit 18 pixels apart, at x 22, 40 and 58.
        menu.Create(FILE_MENU_BUTTON_ID + i, name, 22 + 18 * i, 4, this, name + "UP", name + "DN");
        menu.SetCursorName(menus[i].cursor);
        menu.SetColors(menus[i].fore, menus[i].back);
    }

    auto& selector = Make<CMeasureSelector>();
    selector.Create(MEASURE_SELECTOR_ID, "LOOPSCTRL", 79, 0, this, measureCount, false);
    selector.SetButtonColors({s.baseColor,
                              s.baseLighter,
                              s.baseColor,
                              s.face,
                              {s.faceShadow, s.faceLight, s.faceShadow, s.faceLight}},
                             s.face);
    // The edit measure and the playing measure differ, so both markings appear at once.
    selector.SelectEditMeasure(0);
    selector.SetPlayingMeasure(2);

    MEdit& status = MakeEdit();
    status.Create(STATUS_FIELD_ID, this, s.faceShadow, s.face, 0, 166, 707, 13, "left");
    status.SetColors(s.face, s.faceShadow);
    status.SetText("velocity 100");
}

void GalleryWindow::BuildStrip(int column) {
    // Strips are 38 pixels apart, so columns 1 to 4 start at x 94, 132, 170 and 208.
    const int index = column - 1;
    auto& strip = Make<CSampleStrip>();
    strip.Create(StripId(index), std::to_string(column), 94 + 38 * index, 2, this);
    strip.SetTextStyle(&panelFont_, panelBrush_);
    // A strip is drawn once its redraw is on, as after loading a measure into it.
    strip.EnableRedraw(true);
    strip.Recolor(scheme_.baseColor);
    // index % size gives columns 1 to 4 one chord each and keeps any larger column inside the
    // table.
    const std::vector<std::vector<std::int32_t>> chords = {{0}, {0, 4, 7}, {-5}, {12, 19}};
    strip.SetNotes(chords[index % chords.size()]);
    // Only columns divisible by 3 are off: columns 1, 2 and 4 are on, and column 3 is off.
    strip.SetAttributeValue(ATTR_ON, column % 3 != 0 ? 1 : 0);
    // The attributes grow with the column; column 2, for example, gets program 20, velocity 90,
    // pan 48 and duration 8.
    strip.SetAttributeValue(ATTR_PROGRAM, 10 * column);
    strip.SetAttributeValue(ATTR_VELOCITY, 40 + 25 * column);
    strip.SetAttributeValue(ATTR_PAN, 32 * column - 16);
    strip.SetAttributeValue(ATTR_DURATION, 4 * column);
    // Only column 2 shows its playing light.
    strip.SetPlayingLight(column == 2);
}

void GalleryWindow::BuildPopup() {
    // A child of the gallery, so that one screenshot holds it.
    setup_.measures[0].nextMeasure = 1;
    setup_.measures[0].repeatCount = 4;
    popup_ = std::make_unique<CMeasurePopup>();
    // The popup keeps a pointer to setup_; setup_ is declared before popup_, so it is destroyed
    // after the popup.
    popup_->Create(this, &setup_, PopupKind::ChildOfOwner);
    popup_->SetColors(scheme_);
}

void GalleryWindow::showEvent(QShowEvent* event) {
    // The base handler runs first, then the popup is placed in screen coordinates at the first
    // strip's x and popupTop, and opened on measure 0, the one BuildPopup filled in.
    ControlHost::showEvent(event);
    const QPoint at = mapToGlobal(QPoint(94, popupTop));
    popup_->SetPosition(at.x(), at.y());
    popup_->SetMeasure(0);
    popup_->Open();
}

// Bitmaps take 84-pixel cells from x 8, so ten fit in a row (the last starts at 764 and ends at
// 848), and each row drops by its tallest bitmap plus 18 for the caption.
void GalleryWindow::BuildCatalogue() {
    const ColorScheme& s = scheme_;
    int x = 8;
    int y = catalogueTop;
    int rowHeight = 0;
    for (const ArtworkEntry& e : bitmapArtwork()) {
        // Bitmaps over 40 pixels in either dimension are left out.
        if (e.height > 40 || e.width > 40) {
            continue;  // the strips and the popup above show the large ones
        }
        const int cell = 84;
        if (x + cell > windowWidth) {
            x = 8;
            y += rowHeight + 18;
            rowHeight = 0;
        }
        auto& bitmap = Make<MBitmap>();
        bitmap.Create(0, e.name, x, y, this, e.name);
        bitmap.SetColors(s.baseColor, s.face);
        auto& name = Make<Label>();
        // The caption starts 4 pixels left of the bitmap, spans the whole cell and sits 1 pixel
        // below it.
        name.Create(0, e.name, x - 4, y + e.height + 1, cell, 11, this);
        name.SetColors(s.faceShadow, s.face);
        x += cell;
        rowHeight = std::max(rowHeight, e.height);
    }
    // The cursor rows start 22 pixels below the bitmaps' last row.
    y += rowHeight + 22;
    x = 8;
    for (const char* c : cursorArtwork()) {
        const std::string name = c;
        auto& image = Make<MBitmap>();
        image.Create(0, name, x, y, this, name);
        image.SetColors(platform::Rgb(0, 0, 0), platform::Rgb(255, 255, 255));
        // A hot spot is recorded only when the cursor resource loads; adding it to the picture's
        // corner stores it in window coordinates, ready for paintEvent.
        if (const QCursor* cursor = platform::loadCursorResource(name)) {
            hotSpots_.push_back(QPoint(x, y) + cursor->hotSpot());
        }
        auto& mask = Make<MBitmap>();
        // The mask is drawn 33 pixels to the right of the cursor picture, and the caption 33
        // pixels below it.
        mask.Create(0, name, x + 33, y, this, name + "_mask");
        mask.SetColors(platform::Rgb(0, 0, 0), platform::Rgb(255, 255, 255));
        auto& label = Make<Label>();
        label.Create(0, name, x, y + 33, 65, 11, this);
        label.SetColors(s.faceShadow, s.face);
        x += 70;
        // Entries are 70 pixels apart, so a row holds twelve (x 8 through 778) before it wraps 48
        // pixels down.
        if (x + 66 > windowWidth) {
            x = 8;
            y += 48;
        }
    }
}

void GalleryWindow::paintEvent(QPaintEvent* event) {
    // The controls are painted first, so the marks and icons land on top of them.
    ControlHost::paintEvent(event);
    // The hot spots over the cursor pictures, and the icon at the sizes it is drawn in.
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 0, 0));
    for (const QPoint& p : hotSpots_) {
        // With no pen, each 1 by 1 rectangle fills exactly one red pixel.
        painter.drawRect(p.x(), p.y(), 1, 1);
    }
    const QIcon icon = platform::programIcon();
    int x = 330;
    // The icons stand in a row, 12 pixels apart and bottom-aligned at y 136, starting at x 330,
    // 358, 394, 438, 498 and 574.
    for (int size : {16, 24, 32, 48, 64, 128}) {
        icon.paint(&painter, QRect(x, 8 + 128 - size, size, size));
        x += size + 12;
    }
}
