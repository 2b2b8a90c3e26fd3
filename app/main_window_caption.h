#pragma once

#include <QPoint>
#include <QRect>

#include "controls/caption_painter.h"
#include "platform/gui/rect.h"
#include "platform/gui/subclass_wnd.h"

class CMainDlg;
class QMouseEvent;

// The caption the main window draws itself when it runs frameless: a strip above the panel in
// the panel's colours, with the program's icon, the title and the close, (disabled) maximise
// and minimise buttons. A press on the strip moves the window, a press on either side edge
// widens or narrows it, the close button closes the window as its close box would and the
// minimise button minimises it. The panel keeps its coordinates: the window's client area
// starts below the strip.
//
// Made for a window that has not been shown yet, near the end of its start-up; the window
// becomes frameless and as much taller as the strip is high.
class CMainCaption final : public platform::CSubclassWnd {
public:
    // The message the painter asks for a caption look with: the first user message plus 5.
    static constexpr int paintMessage = 1029;

    explicit CMainCaption(CMainDlg& window);
    ~CMainCaption() override;

    const char* RuntimeClassName() const override { return "CMainCaption"; }

    CCaptionPainter& Painter() { return painter; }

    // The window set its title, perhaps to the same text after a change of colours: the
    // caption is drawn again from the window's title.
    void TitleSet();

    // Where the parts of a caption of that width lie, in window coordinates.
    struct Layout {
        platform::Rect icon;
        platform::Rect close;
        platform::Rect maximise;
        platform::Rect minimise;
        platform::Rect text;
    };
    static Layout LayoutFor(int width);

    // The look the painter asks for: the caption drawn into info's context. Without info the
    // desktop's settings changed and the caption font is dropped.
    void OnPaintCaption(const PaintCaptionEvent& event);

protected:
    bool WindowProc(QEvent* event) override;

private:
    enum class Part { none, caption, leftEdge, rightEdge, close, maximise, minimise };
    enum class Tracking { none, move, leftEdge, rightEdge, button };

    Part PartAt(QPoint point) const;
    // True when the event was the caption's and is not to reach the panel.
    bool OnPress(QMouseEvent& event);
    bool OnMove(QMouseEvent& event);
    bool OnRelease(QMouseEvent& event);
    void ShowCursorFor(Part part);

    CMainDlg& window;
    CCaptionPainter painter;
    // A move or a resize the window system does not do itself follows the pointer here.
    Tracking tracking = Tracking::none;
    Part pressedButton = Part::none;
    QPoint pressScreenPoint;
    QRect geometryAtPress;
};

// Whether the main window draws its own caption: asked for on the command line, or kept as
// "on" in the settings store (the value "paintedCaption" of the program's key). Off otherwise:
// on this desktop the window manager draws captions that suit the desktop's theme.
bool PaintedCaptionWanted(bool askedOnCommandLine);
