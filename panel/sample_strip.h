#pragma once

#include <QBrush>
#include <QFont>
#include <cstdint>
#include <string>
#include <vector>

#include "controls/bitmap_resource.h"
#include "controls/color_scheme.h"
#include "controls/mtoggle_button.h"
#include "controls/mwnd.h"
#include "panel/note_field.h"
#include "panel/strip_label.h"
#include "panel/value_dial.h"

// One sample column of the panel: the "NOTEBMP" artwork with seven controls laid over it, all
// controls of the strip's host. The label shows the column number; the on/off toggle and the
// five value controls show one attribute of the sample each, at the strip's id plus the
// attribute's code (ATTR_ON .. ATTR_DURATION); a value control's own parts follow its id.
//
// The strip holds no sample data: its controls hold what is shown, and the setup editor copies
// between them and the setup. The strip itself, its label and its value controls take no
// mouse events; the toggle, the arrows, the bars and the text fields do, and the host hands
// the arrows' and bars' events back through RoutePartEvent.
class CSampleStrip : public MWnd {
public:
    CSampleStrip() = default;
    ~CSampleStrip() override = default;

    using MWnd::Create;
    // Paints the artwork in the strip's colours where its parts have left room.
    void Draw(DeviceContext& dc) override;
    // The parts in the order label, toggle, note field, program field, velocity fader, pan
    // slider, duration slider, then the strip itself. Nothing until Create has finished.
    void Show() override;
    void Hide() override;
    void EnableRedraw(bool flag) override;

    // Builds the strip at (x, y) with the artwork's size and every part, the label showing
    // `text`. The strip's own Show and EnableRedraw do nothing while it is being built, so the
    // artwork is first painted once whoever shows the columns switches its redraw on and shows
    // it.
    void Create(int id, const std::string& text, int x, int y, HostWindow* host);

    // ATTR_ON: the toggle's state; ATTR_NOTE: the chord's root as the field's text now reads;
    // the others: the number the value control's text holds. 0 for any other code.
    int GetAttributeValue(int code);
    // Limited to the control's range; ATTR_NOTE moves the whole chord. Other codes do nothing.
    void SetAttributeValue(int code, int v);
    // The part that shows the code, or null for any other code.
    MWnd* ControlFor(int code);

    std::vector<std::int32_t> GetNotes() { return noteField.GetNotes(); }
    void SetNotes(const std::vector<std::int32_t>& list) { noteField.SetNotes(list); }
    void SetRoot(int v) { noteField.SetRoot(v); }

    // An event of one of the value controls' parts goes to that control (an arrow steps, a
    // bar gives its value); any other id, the toggle's included, is ignored.
    void RoutePartEvent(int id);

    // The five value controls' text fields take the font (null for the inherited one) and
    // the background brush.
    void SetTextStyle(const QFont* font, const QBrush& brush);
    // Colours every part from the base colour and shows the strip.
    void Recolor(Color base);
    // Lit, the label shows the column just played.
    void SetPlayingLight(bool on);

    const ColorScheme& GetScheme() const { return scheme; }
    bool IsBuilt() const { return built != 0; }
    const CStripLabel& GetLabel() const { return label; }
    const MToggleButton& GetToggle() const { return toggle; }
    CNoteField& GetNoteField() { return noteField; }
    CValueDial& GetProgramField() { return programField; }
    CValueDial& GetVelocityFader() { return velocityFader; }
    CValueDial& GetPanSlider() { return panSlider; }
    CValueDial& GetDurationSlider() { return durationSlider; }

private:
    // The value control for ATTR_NOTE .. ATTR_DURATION, else null.
    CValueDial* DialFor(int code);

    CNoteField noteField;
    BitmapResource background;
    ColorScheme scheme;
    CStripLabel label;
    MToggleButton toggle;
    CValueDial programField;
    CValueDial velocityFader;
    CValueDial panSlider;
    CValueDial durationSlider;
    std::uint8_t built = 0;
};
