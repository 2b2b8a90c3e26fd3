/*
 * Draws a frameless window's caption strip from two cached images, one per active state, which the
 * owner window fills when it receives a PaintCaptionEvent. WindowProc routes the window's events:
 * a title change, a desktop colour, style or font change, or a resize zeroes or changes the cached
 * size so that both images are dropped. Activation and paint events lead to PaintCaption.
 * PaintCaption asks the owner for the current image only when that image is null, then draws it
 * directly during a paint or schedules a repaint of the strip.
 */
#include "controls/caption_painter.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include "platform/gui/caption_metrics.h"

namespace {

// A tool window of this window (the measure popup) keeps its caption looking active.
bool OwnsActiveToolWindow(const QWidget* window) {
    // True only when the active window is a Qt::Tool whose parent's top-level window is this one;
    // this window itself being active does not count here.
    const QWidget* activeWindow = QApplication::activeWindow();
    return activeWindow != nullptr && activeWindow != window &&
           activeWindow->windowType() == Qt::Tool && activeWindow->parentWidget() != nullptr &&
           activeWindow->parentWidget()->window() == window;
}

}  // namespace

void CCaptionPainter::Install(QWidget* owner, int message) {
    // Stored before hooking, because every paint message sent to the owner uses this number.
    paintMessage = message;
    HookWindow(owner);
}

platform::Rect CCaptionPainter::CaptionRect() const {
    const QWidget* window = HookedWindow();
    if (window == nullptr) {
        return {};
    }
    // The strip starts at the window's top-left corner; only its height comes from the caption
    // metrics.
    return {0, 0, window->width(), platform::captionMetrics().captionHeight};
}

const QFont& CCaptionPainter::CaptionFont() {
    // Made once and then reused; after DropCaptionFont the next call reads the desktop's caption
    // font again.
    if (!captionFont) {
        captionFont = platform::captionFont();
    }
    return *captionFont;
}

void CCaptionPainter::DropBitmaps() {
    // Both images become null, so the next PaintCaption asks the owner to draw the current look
    // again.
    captionBitmaps = {};
}

bool CCaptionPainter::WindowProc(QEvent* event) {
    switch (event->type()) {
        case QEvent::WindowTitleChange:
            if (QWidget* window = HookedWindow()) {
                OnSetText(window->windowTitle());
            }
            return true;
        case QEvent::PaletteChange:
        case QEvent::ApplicationPaletteChange:
        case QEvent::StyleChange:
        case QEvent::ApplicationFontChange:
        case QEvent::ThemeChange: {
            // With the cached size at zero, the next PaintCaption sees a size change for any
            // caption that is not itself zero by zero, and drops both looks.
            cachedWidth = 0;
            cachedHeight = 0;
            if (QWidget* window = HookedWindow()) {
                // Delivered synchronously, so the owner has dropped its font before Default passes
                // the change on.
                PaintCaptionEvent settingsChanged(paintMessage, false, nullptr);
                QCoreApplication::sendEvent(window, &settingsChanged);
            }
            return Default();
        }
        case QEvent::Paint:
            // OnNcPaint has already let the window paint, so the event is reported as handled.
            OnNcPaint(static_cast<QPaintEvent*>(event)->region());
            return true;
        case QEvent::ActivationChange:
            if (QWidget* window = HookedWindow()) {
                return OnNcActivate(window->isActiveWindow());
            }
            return Default();
        default:
            return CSubclassWnd::WindowProc(event);
    }
}

void CCaptionPainter::OnNcPaint(const QRegion& region) {
    const platform::Rect caption = CaptionRect();
    // The size is taken before the window paints; a repaint region that misses the strip, such as
    // one lying wholly below the caption height, leaves the caption alone.
    Default();
    if (!region.intersects(caption.ToQRect())) {
        return;
    }
    PaintCaption(false);
}

bool CCaptionPainter::OnNcActivate(bool activeNow) {
    QWidget* window = HookedWindow();
    // A window whose own tool popup holds the activation keeps the active look, and a disabled
    // window always gets the inactive one.
    bool state = activeNow || (window != nullptr && OwnsActiveToolWindow(window));
    if (window != nullptr && !window->isEnabled()) {
        state = false;
    }
    // The window hears of its activation in any case: Qt updates its colours on it.
    Default();
    // Nothing is repainted when the look does not change.
    if (state == active) {
        return true;
    }
    active = state;
    PaintCaption(false);
    return true;
}

void CCaptionPainter::OnSetText(const QString& text) {
    Default();
    title = text.toStdString();
    // Zeroing the cached size makes both looks be drawn again with the new title.
    cachedWidth = 0;
    cachedHeight = 0;
    PaintCaption(false);
}

void CCaptionPainter::PaintCaption(bool force) {
    QWidget* window = HookedWindow();
    if (window == nullptr || window->isMinimized()) {
        return;
    }
    if (force) {
        DropBitmaps();
    }
    const platform::Rect caption = CaptionRect();
    // For example, widening the window from 400 to 500 pixels drops both looks, which were drawn
    // at the old width.
    if (caption.Width() != cachedWidth || caption.Height() != cachedHeight) {
        DropBitmaps();
        cachedWidth = caption.Width();
        cachedHeight = caption.Height();
    }
    // The cached size is still updated first, so an empty strip that later grows is noticed as a
    // change.
    if (caption.IsEmpty()) {
        return;
    }
    QImage& look = captionBitmaps[active ? 1 : 0];
    if (look.isNull()) {
        // As sharp as the window's own pixels on a scaled screen.
        const qreal ratio = window->devicePixelRatioF();
        // A 400 by 24 caption at a ratio of 1.5 gives a 600 by 36 pixel image, which still draws
        // as 400 by 24.
        look = QImage(qRound(caption.Width() * ratio), qRound(caption.Height() * ratio),
                      QImage::Format_RGB32);
        look.setDevicePixelRatio(ratio);
        // Anything the owner leaves unpainted shows as black.
        look.fill(Qt::black);
        QPainter painter(&look);
        platform::DeviceContext dc(painter, QRegion(0, 0, caption.Width(), caption.Height()));
        PaintCaptionInfo info{caption.Width(), caption.Height(), &dc, active ? 1 : 0};
        PaintCaptionEvent paint(paintMessage, active, &info);
        // The event is delivered synchronously, so the image is finished when the call returns.
        QCoreApplication::sendEvent(window, &paint);
    }
    // Painting on a widget is allowed only inside its paint event; otherwise update brings a later
    // Paint back here, and that call reuses the cached image.
    if (window->testAttribute(Qt::WA_WState_InPaintEvent)) {
        QPainter painter(window);
        painter.drawImage(caption.ToQRect().topLeft(), look);
    } else {
        window->update(caption.ToQRect());
    }
}
