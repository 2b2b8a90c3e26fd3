#pragma once

#include <QEvent>

class QWidget;

namespace platform {

// A hook in front of a window's own event handling, attached without deriving from the window's
// class. Several hooks can sit on one window and form a chain: the hook attached last sees each
// event first, and its WindowProc hands the event on to the hook attached before it and, at the
// end of the chain, to the window's own handling (its event()), so a hook can act before and
// after everything behind it. Window thread only.
//
// One event filter per hooked window runs the chain and tells Qt the event was delivered; it
// goes when the last hook is detached, so the window is then as it was before. Filters
// installed on the window before the first hook are passed over while it is hooked.
class CSubclassWnd {
public:
    CSubclassWnd() = default;
    // A hook still attached detaches itself first.
    virtual ~CSubclassWnd();
    CSubclassWnd(const CSubclassWnd&) = delete;
    CSubclassWnd& operator=(const CSubclassWnd&) = delete;

    virtual const char* RuntimeClassName() const { return "CSubclassWnd"; }

    // With a window: the hook goes in front of the window's chain (a hook attached elsewhere is
    // detached from there first). With null: the hook leaves the chain of its window, wherever it
    // is in it. Returns true.
    bool HookWindow(QWidget* window);
    QWidget* HookedWindow() const { return hookedWindow; }

    // The hook that sees the window's events first; null when the window is not hooked.
    static CSubclassWnd* ChainHead(const QWidget* window);

    // The event this thread is handling through a hook chain, and the window it went to. An
    // event handled inside another's handling has its own record; the outer one comes back
    // when the inner one is done. Null fields outside any hooked event.
    struct CurrentEvent {
        QWidget* window = nullptr;
        QEvent* event = nullptr;
    };
    static CurrentEvent Current();

protected:
    // Handles an event for the hooked window; true when it was handled. The default hands it to
    // the next hook, or at the end of the chain to the window itself.
    virtual bool WindowProc(QEvent* event);
    // The current event (see Current) handed to this hook's WindowProc: what a handler that
    // has done its own part calls to let the rest of the chain and the window have it.
    bool Default();

private:
    friend class HookChains;

    QWidget* hookedWindow = nullptr;
    // The hook attached to the same window before this one; null at the end of the chain.
    CSubclassWnd* nextHook = nullptr;
};

}  // namespace platform
