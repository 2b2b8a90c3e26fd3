/*
 * Builds and drives the main window's panel. Build creates every control in the host in a fixed
 * order, and Recolor derives all colours from one base through the shared ColorScheme. The
 * PanelView methods forward reads and writes to the sample strips, dials, faders, buttons and
 * measure selector. The strips sit in an array indexed by column 0..15, which the column methods
 * index without a range check. SetColumnCount and TakeRequestedWidth work as a pair: the first
 * records the width it asked for, and the second recognises that resize once.
 */
#include "panel/panel.h"

#include <QWidget>
#include <algorithm>

#include "controls/control_host.h"
#include "controls/utilities.h"
#include "document/control_ids.h"
#include "document/menu_bar.h"
#include "platform/gui/font.h"
#include "platform/gui/window_style.h"

namespace {

// Both faders are given this at build time; the setup's own values follow at start-up.
constexpr int initialFaderValue = 100;

}  // namespace

CPanel::CPanel() : panelFont(platform::pointFont("Arial", 70)) {}

CPanel::~CPanel() {
    // QPointer::data() is null once the main window has destroyed these children, and deleting
    // null does nothing.
    delete measurePopup.data();
    delete statusField.data();
}

void CPanel::Build(ControlHost* window, CSetupDoc* setup, CMenuBar* bar) {
    mainWindow = window;
    menuBar = bar;
    // Until Recolor, the base colour is the system highlight colour.
    scheme.SetBase(platform::sysColor(platform::COLOR_HIGHLIGHT));
    panelBrush = QBrush(platform::ToQColor(scheme.face));

    // Created last to first, so the registry holds column 16 first.
    for (int c = samplesPerMeasureMax; c >= 1; --c) {
        // Column c is at x = 94 + 38 (c - 1), so column 16 is at 664; it is stored at index c - 1.
        auto strip = std::make_unique<CSampleStrip>();
        strip->Create(StripId(c - 1), std::to_string(c), firstColumnX + columnPitch * (c - 1), 2,
                      window);
        // A strip is made with its own redraw off, so that nothing paints it half made; from
        // here on it shows and hides together with its parts.
        strip->EnableRedraw(true);
        strip->SetTextStyle(&panelFont, panelBrush);
        strips[static_cast<std::size_t>(c - 1)] = std::move(strip);
    }
    // Tab goes through the chord fields of the columns, then their program fields, then the
    // tempo field; the fields of hidden columns are passed over.
    QWidget* previous = nullptr;
    // chain skips null fields and links each remaining one after the previous, so the tab order
    // follows the order of the calls.
    const auto chain = [&previous](QWidget* next) {
        if (next == nullptr) {
            return;
        }
        if (previous != nullptr) {
            QWidget::setTabOrder(previous, next);
        }
        previous = next;
    };
    for (const auto& strip : strips) {
        chain(strip->GetNoteField().GetTextField());
    }
    for (const auto& strip : strips) {
        chain(strip->GetProgramField().GetTextField());
    }

    background.Create(BACKGROUND_ID, "GLOBALBMP", 0, 0, window, "GLOBALBMP");
    playButton.Create(PLAY_BUTTON_ID, "PLAYBTN", 36, 60, window, "PLAY2UP", "PLAY2DN");
    playButton.SetCursorName("PUSHCUR");
    // Play starts in state 0 and sound in state 1; IsSoundOn reads any nonzero state as on, so
    // sound starts on.
    playButton.SetState(0);
    soundButton.Create(SOUND_BUTTON_ID, "MUTEBTN", 40, 92, window, "ONOFFUP", "ONOFFDN");
    soundButton.SetCursorName("PUSHCUR");
    soundButton.SetState(1);

    // Every bar measure is zero here, unlike the faders' 6 by 135 bar.
    tempoDial.Create(TEMPO_DIAL_ID, 18, 146, "UPARROW", 0, 0, "DNARROW", 0, 9, window, 7, 3, 53, 13,
                     0, 0, 0, 0, 0, 0, 0, 0, false);
    tempoDial.SetTransparent(false);
    tempoDial.SetLiveTyping(false);
    chain(tempoDial.GetTextField());

    struct Fader {
        CValueDial& dial;
        int id, x, minimum, maximum, bigStep;
    };
    // Volume runs 0..100 with big step 10 at x 2; transpose runs -59..67 with big step 12 at x 10.
    // Their text is hidden.
    for (const Fader& f : {Fader{volumeFader, VOLUME_FADER_ID, 2, 0, 100, 10},
                           Fader{transposeFader, TRANSPOSE_FADER_ID, 10, -59, 67, 12}}) {
        f.dial.Create(f.id, f.x, 2, "UPARROW", 0, 144, "DNARROW", 0, 153, window, 0, 0, 0, 0,
                      f.minimum, f.maximum, f.bigStep, 0, 0, 6, 135, 2, false);
        f.dial.HideText();
        f.dial.SetValue(initialFaderValue);
    }

    if (menuBar != nullptr) {
        menuBar->Create(22, 4, window);
    }
    // Each measure button gets its own bitmaps (shared is false); Create already leaves measure 0
    // edited.
    measureSelector.Create(MEASURE_SELECTOR_ID, "LOOPSCTRL", 79, 0, window, measureCount, false);
    measureSelector.SelectEditMeasure(0);

    measurePopup = new CMeasurePopup;
    measurePopup->Create(window, setup);
    measurePopup->SetColors(scheme);

    statusField = new MEdit;
    // Sits at y = clientHeight (166), under the columns, 707 wide and 13 high.
    statusField->Create(STATUS_FIELD_ID, window, scheme.faceShadow, scheme.face, 0, clientHeight,
                        707, 13, "left");
    ToggleStyle(statusField, platform::WS_TABSTOP);
    // Set last, so IsBuilt is true only once every control exists.
    built = 1;
}

void CPanel::Recolor(Color base) {
    scheme.SetBase(base);
    const ColorScheme& s = scheme;
    // QBrush is shared by value: a field keeps the old brush as long as it paints with it.
    panelBrush = QBrush(platform::ToQColor(s.baseColor));
    for (int i = 0; i < samplesPerMeasureMax; ++i) {
        CSampleStrip& strip = *strips[static_cast<std::size_t>(i)];
        strip.Recolor(base);
        strip.SetTextStyle(&panelFont, panelBrush);
    }
    background.SetColors(s.baseColor, s.baseLighter);
    playButton.SetPressedColors(s.faceShadow, s.face, s.baseShade, s.baseLight);
    soundButton.SetPressedColors(s.baseLight, s.baseColor, s.baseShade, s.baseLight);
    // The tempo dial gets black for its last three colours, where the faders get baseLight,
    // baseShade and face.
    const Color black = platform::Rgb(0, 0, 0);
    tempoDial.SetDialColors(s.baseLight, s.baseShade, s.baseShade, s.baseLight, black, black,
                            black);
    for (CValueDial* fader : {&volumeFader, &transposeFader}) {
        fader->SetDialColors(s.baseLight, s.baseShade, s.baseShade, s.baseLight, s.baseLight,
                             s.baseShade, s.face);
    }
    // In MeasureButtonColors order: fore baseColor, back baseLighter, pressedFore baseColor,
    // pressedBack face, then the playing colours.
    measureSelector.SetButtonColors({s.baseColor,
                                     s.baseLighter,
                                     s.baseColor,
                                     s.face,
                                     {s.faceShadow, s.faceLight, s.faceShadow, s.faceLight}},
                                    s.face);
    if (menuBar != nullptr) {
        menuBar->applyMenuColors(base);
    }
    // Both are held by QPointer and are null before Build or after the window has deleted them.
    if (measurePopup) {
        measurePopup->SetColors(s);
    }
    if (statusField) {
        statusField->SetColors(s.face, s.faceShadow);
    }
}

void CPanel::OpenMeasurePopup(int m) {
    // m must have a button in the selector; other values, or a missing window or popup, do
    // nothing.
    if (!mainWindow || !measurePopup || m < 0 || m >= measureSelector.GetCount()) {
        return;
    }
    const Rect r = measureSelector.ButtonRect(m);
    // The popup's corner goes at the button's top-right corner, one pixel higher, converted to
    // screen coordinates because SetPosition takes screen coordinates.
    const QPoint corner = platform::ClientToScreen(mainWindow, QPoint(r.right, r.top - 1));
    measurePopup->SetPosition(corner.x(), corner.y());
    measurePopup->SetMeasure(m);
    measurePopup->Open();
}

int CPanel::GetAttributeValue(int column, int code) {
    return GetStrip(column).GetAttributeValue(code);
}

void CPanel::SetAttributeValue(int column, int code, int v) {
    GetStrip(column).SetAttributeValue(code, v);
}

std::vector<std::int32_t> CPanel::GetNotes(int column) {
    return GetStrip(column).GetNotes();
}

void CPanel::SetNotes(int column, const std::vector<std::int32_t>& notes) {
    GetStrip(column).SetNotes(notes);
}

void CPanel::SetRoot(int column, int v) {
    GetStrip(column).SetRoot(v);
}

void CPanel::SetStatusText(const std::string& text) {
    if (statusField) {
        statusField->SetText(text);
    }
}

void CPanel::SelectEditMeasure(int m) {
    measureSelector.SelectEditMeasure(m);
}

void CPanel::ShowTempo(double bpm) {
    tempoDial.SetTempo(bpm);
}

void CPanel::ShowTempoUnit(int unit) {
    tempoDial.SetUnit(unit);
}

void CPanel::ShowVolume(int v) {
    volumeFader.SetValue(v);
}

void CPanel::ShowTranspose(int v) {
    transposeFader.SetValue(v);
}

void CPanel::ShowMute(bool muted) {
    soundButton.SetState(muted ? 0 : 1);
}

bool CPanel::IsColumnVisible(int column) const {
    // Not checked: column must be 0..15.
    return strips[static_cast<std::size_t>(column)]->IsVisible();
}

void CPanel::EnableColumnRedraw(int column, bool on) {
    GetStrip(column).EnableRedraw(on);
}

int CPanel::UpdateVisibleColumns() {
    // Without a window, the width for all sixteen columns is used. Example: width 479 gives (479 -
    // 94) / 38 = 10 columns; the clamp keeps the count at 1..16.
    const int width = mainWindow ? mainWindow->width() : ClientWidthFor(samplesPerMeasureMax);
    const int n = std::clamp((width - firstColumnX) / columnPitch, 1, samplesPerMeasureMax);
    for (int i = 0; i < samplesPerMeasureMax; ++i) {
        CSampleStrip& strip = GetStrip(i);
        // Only strips whose visibility has to change get Show or Hide.
        if (i < n && !strip.IsVisible()) {
            strip.Show();
        } else if (i >= n && strip.IsVisible()) {
            strip.Hide();
        }
    }
    return n;
}

void CPanel::SetColumnCount(int n) {
    if (!mainWindow) {
        return;
    }
    const int columns = std::clamp(n, 1, samplesPerMeasureMax);
    // The height stays: with the status field shown the window is taller, and stays so.
    if (mainWindow->width() != ClientWidthFor(columns)) {
        requestedWidth = ClientWidthFor(columns);
    }
    ResizeToClient(mainWindow, Rect{0, 0, ClientWidthFor(columns), mainWindow->ClientHeight()});
}

void CPanel::RoutePartEvent(int column, int id) {
    GetStrip(column).RoutePartEvent(id);
}

int CPanel::SelectMeasureFromId(int id) {
    measureSelector.SelectFromId(id);
    return measureSelector.GetEditMeasure();
}

void CPanel::HandleDialPartEvent(int id) {
    for (CValueDial* dial : {static_cast<CValueDial*>(&tempoDial), &volumeFader, &transposeFader}) {
        // A dial takes the ids from its own id through id + DIAL_ID_SPAN; the first dial that
        // matches handles the id, and an id matching none does nothing.
        if (id >= dial->GetId() && id <= dial->GetId() + DIAL_ID_SPAN) {
            dial->HandlePartEvent(id);
            return;
        }
    }
}

double CPanel::GetTempo() {
    return tempoDial.GetTempo();
}

int CPanel::GetVolume() {
    return volumeFader.GetValue();
}

int CPanel::GetTranspose() {
    return transposeFader.GetValue();
}

bool CPanel::IsSoundOn() const {
    return soundButton.GetState() != 0;
}

void CPanel::OpenMenu(int buttonId) {
    if (menuBar != nullptr) {
        menuBar->OnCommand(buttonId);
    }
}

void CPanel::OpenProgramMenu(int column) {
    if (menuBar != nullptr) {
        menuBar->openProgramMenu(column);
    }
}

bool CPanel::TakeRequestedWidth(int width) {
    // A match clears requestedWidth to -1, so a later resize to the same width is not taken as
    // requested.
    if (width != requestedWidth) {
        return false;
    }
    requestedWidth = -1;
    return true;
}

bool CPanel::IsShiftDown() const {
    // The leading :: calls the global helper rather than this member.
    return ::IsShiftDown();
}

bool CPanel::IsAltDown() const {
    return ::IsAltDown();
}
