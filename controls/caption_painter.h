#pragma once

#include <QEvent>
#include <QFont>
#include <QImage>
#include <QRegion>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/gui/device_context.h"
#include "platform/gui/rect.h"
#include "platform/gui/subclass_wnd.h"

// What the owner gets with the paint message: one caption look to draw.
struct PaintCaptionInfo {
    std::int32_t width;
    std::int32_t height;
    // Draws into the look's image; origin at the caption's top-left corner.
    platform::DeviceContext* dc;
    std::int32_t active;
};

// The paint message, sent to the owner window as an event of the message's number. Without
// info it says that the desktop's colours or fonts changed: the owner drops its caption font.
class PaintCaptionEvent final : public QEvent {
public:
    PaintCaptionEvent(int message, bool active, PaintCaptionInfo* info)
        : QEvent(static_cast<QEvent::Type>(message)), active_(active), info_(info) {}

    // The first parameter: the active flag again.
    bool Active() const { return active_; }
    PaintCaptionInfo* Info() const { return info_; }

private:
    bool active_;
    PaintCaptionInfo* info_;
};

// Draws the caption of a frameless window, a strip across its top (see CaptionRect), from two
// cached images, one for the inactive look (index 0) and one for the active look (index 1).
// The owner draws each look once, when the paint message asks; a look is drawn again only after
// the caption's size or the window's title changed, the desktop's colours or fonts changed, or
// a forced PaintCaption. The strip is painted over whatever the window paints there itself.
class CCaptionPainter : public platform::CSubclassWnd {
public:
    CCaptionPainter() = default;

    const char* RuntimeClassName() const override { return "CCaptionPainter"; }

    // Hooks the owner window; the looks are asked of it with paintMessage, an event number
    // from QEvent::User up.
    void Install(QWidget* owner, int message);

    // Makes sure the current look is drawn (asking the owner when it is missing) and shows it:
    // at once inside the window's paint, otherwise by asking for the strip to be painted.
    // Nothing while the window is minimised. With force, both looks are drawn again.
    void PaintCaption(bool force);

    void SetTitle(const std::string& text) { title = text; }
    const std::string& GetTitle() const { return title; }
    bool IsActive() const { return active; }

    // The caption strip, in window coordinates: the window's width, the caption metrics' height.
    platform::Rect CaptionRect() const;

    // The font the owner draws the title in: the desktop's caption font, made on first use
    // and kept until dropped.
    const QFont& CaptionFont();
    void DropCaptionFont() { captionFont.reset(); }

    // A cached look: 0 inactive, 1 active; null until drawn.
    const QImage& CaptionBitmap(int index) const { return captionBitmaps.at(index & 1); }

protected:
    bool WindowProc(QEvent* event) override;

    // The window paints the region: it does so first, then the caption goes over it.
    virtual void OnNcPaint(const QRegion& region);
    // The window's activation changed; always true.
    virtual bool OnNcActivate(bool activeNow);
    // The window's title changed.
    virtual void OnSetText(const QString& text);

private:
    void DropBitmaps();

    std::array<QImage, 2> captionBitmaps;
    int cachedWidth = 0;
    int cachedHeight = 0;
    bool active = false;
    int paintMessage = 0;
    std::optional<QFont> captionFont;
    std::string title;
};
