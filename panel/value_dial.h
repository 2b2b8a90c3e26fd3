#pragma once

#include <QBrush>
#include <QFont>
#include <QPointer>
#include <cstdint>
#include <string>

#include "controls/mbmp_button.h"
#include "controls/mslider.h"
#include "controls/mwnd.h"
#include "panel/dial_text.h"

// Every number the user sets on the panel: an integer with an inclusive range, shown and
// edited through up to four parts that are controls of the dial's host: an up and a down arrow
// (ids dial id + 1 and + 2), a text field (+ 3, a real child window) and a bar (+ 4).
//
// The dial itself takes no mouse events: the host sees its arrows' and bar's events under the
// parts' ids and hands them back through HandlePartEvent; the text field reports to the host
// itself (CDialText). A part given no size or no bitmap name takes no part in Show and Hide;
// its owner hides it once, right after Create. The text field holds the value as text even
// when it has no size or is hidden, and GetValue reads it from there.
class CValueDial : public MWnd {
public:
    CValueDial();
    // Destroys the parts; the text field only if its host has not already done so.
    ~CValueDial() override;

    using MWnd::Create;
    // Nothing when the body is transparent, else the plain drawing.
    void Draw(DeviceContext& dc) override;
    // Nothing before Create has finished.
    void Show() override;
    void Hide() override;
    void EnableRedraw(bool flag) override;
    // Typed text, at every change with liveTyping: the number it starts with becomes the
    // value; one beyond the range replaces the text by the range's end.
    virtual void TextChanged(const std::string& text);
    // The field was left: the text becomes the value, limited to the range, and is written
    // back in plain decimal.
    virtual void CommitText();
    // One arrow step, times bigStep while Ctrl is held, stopping at the range's ends.
    virtual void Step(int delta);

    // Offsets are from (x, y). Empty bitmap base names leave the arrows out of Show and Hide,
    // and so do a text field and a bar of width and height 0 for theirs. Ends at the value
    // (maximum - minimum) / 2, with a transparent body and liveTyping off in the dial and its
    // field.
    void Create(int id, int x, int y, const std::string& upBitmap, int upDx, int upDy,
                const std::string& downBitmap, int downDx, int downDy, HostWindow* host, int textDx,
                int textDy, int textWidth, int textHeight, int minimum, int maximum, int bigStep,
                int barDx, int barDy, int barWidth, int barHeight, int thumbWidth, bool horizontal);

    // The number the text field starts with, not limited; it also becomes the value.
    int GetValue();
    // Limited to the range; the bar follows and the text is rewritten, which reports nothing.
    void SetValue(int v);
    void SetValueKeepText(int v);
    // id is one of the dial's parts: an arrow steps, the bar gives its value, the rest is
    // ignored.
    void HandlePartEvent(int id);

    // A bar colour of NoColor leaves that part of the bar unpainted.
    void SetDialColors(Color arrowFore, Color arrowBack, Color textColor, Color bodyColor,
                       Color barFore, Color barBack, Color thumbColor);
    void SetTransparent(bool flag);
    void SetLiveTyping(bool flag);
    // The field takes the caller's font (null for the inherited one) and background brush.
    void SetTextStyle(const QFont* font, const QBrush& brush);

    void ShowText();
    void HideText();
    void ShowArrows();
    void HideArrows();
    void ShowBar();
    void HideBar();

    // The text field's window (the panel orders the tab sequence with it); null once the host
    // has destroyed it.
    CDialText* GetTextField() const { return textField.data(); }
    const MBmpButton& GetUpArrow() const { return upArrow; }
    const MBmpButton& GetDownArrow() const { return downArrow; }
    const MSlider& GetBar() const { return bar; }
    int GetMinimum() const { return minimum; }
    int GetMaximum() const { return maximum; }
    int GetBigStep() const { return bigStep; }
    bool IsTransparent() const { return transparentBody != 0; }
    bool IsLiveTyping() const { return liveTyping != 0; }
    bool IsReady() const { return ready != 0; }

protected:
    // v brought into minimum..maximum: above the maximum gives the maximum, then below the
    // minimum gives the minimum.
    int Limit(std::int64_t v) const;
    // The text field's text; empty once the host has destroyed the field.
    std::string FieldText() const;
    void SetFieldText(const std::string& s);

    MBmpButton upArrow;
    MBmpButton downArrow;
    // A child window of the host, which deletes it if it goes first.
    QPointer<CDialText> textField;
    MSlider bar;
    std::int32_t value = 0;
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
    std::int32_t bigStep = 0;
    std::uint8_t transparentBody = 0;
    std::uint8_t liveTyping = 0;
    std::uint8_t ready = 0;
    std::uint8_t hasArrows = 1;
    std::uint8_t hasBar = 1;
    std::uint8_t hasText = 1;
};
