#include "platform/gui/subclass_wnd.h"

#include <QObject>
#include <QWidget>
#include <unordered_map>

namespace platform {

namespace {

// Set while a chain handles an event; nested events save and restore it.
thread_local CSubclassWnd::CurrentEvent current;

// What ends every chain: the window's own handling. QObject::event is public, so the window's
// most derived event() is reached without being its friend.
bool OwnHandling(QWidget* window, QEvent* event) {
    return static_cast<QObject*>(window)->event(event);
}

}  // namespace

// The chains of all hooked windows: each window's head hook, and the one event filter that
// stands in for the window's handling while it is hooked.
class HookChains {
public:
    struct Chain {
        CSubclassWnd* head = nullptr;
        QObject* filter = nullptr;
        QMetaObject::Connection destroyed;
    };

    // Window thread only; made on first use and kept to the end of the program.
    static std::unordered_map<const QWidget*, Chain>& HookMap() {
        static auto* map = new std::unordered_map<const QWidget*, Chain>();
        return *map;
    }

    static void Attach(CSubclassWnd& hook, QWidget* window);
    static void Detach(CSubclassWnd& hook, bool windowGoing);
    static void DetachAll(const QWidget* window);
    static bool Run(QWidget* window, QEvent* event);
};

namespace {

class ChainFilter final : public QObject {
public:
    explicit ChainFilter(QWidget* w) : window(w) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window) {
            return false;
        }
        // Nothing of this filter is used after the chain ran: a hook may detach the last
        // hook, which deletes the filter, while it handles the event.
        return HookChains::Run(window, event);
    }

private:
    QWidget* const window;
};

}  // namespace

void HookChains::Attach(CSubclassWnd& hook, QWidget* window) {
    Chain& chain = HookMap()[window];
    if (chain.head == nullptr) {
        chain.filter = new ChainFilter(window);
        window->installEventFilter(chain.filter);
        // No context object: the chain must hear of the window's end even when no hook does.
        chain.destroyed =
            QObject::connect(window, &QObject::destroyed, [window] { DetachAll(window); });
    }
    hook.nextHook = chain.head;
    chain.head = &hook;
    hook.hookedWindow = window;
}

void HookChains::Detach(CSubclassWnd& hook, bool windowGoing) {
    QWidget* window = hook.hookedWindow;
    auto found = HookMap().find(window);
    if (found != HookMap().end()) {
        Chain& chain = found->second;
        if (chain.head == &hook) {
            chain.head = hook.nextHook;
        } else {
            CSubclassWnd* before = chain.head;
            while (before != nullptr && before->nextHook != &hook) {
                before = before->nextHook;
            }
            if (before != nullptr) {
                before->nextHook = hook.nextHook;
            }
        }
        if (chain.head == nullptr) {
            QObject::disconnect(chain.destroyed);
            if (!windowGoing) {
                window->removeEventFilter(chain.filter);
            }
            delete chain.filter;
            HookMap().erase(found);
        }
    }
    hook.hookedWindow = nullptr;
    hook.nextHook = nullptr;
}

void HookChains::DetachAll(const QWidget* window) {
    for (auto found = HookMap().find(window); found != HookMap().end();
         found = HookMap().find(window)) {
        Detach(*found->second.head, true);
    }
}

bool HookChains::Run(QWidget* window, QEvent* event) {
    const CSubclassWnd::CurrentEvent saved = current;
    current = {window, event};
    const auto found = HookMap().find(window);
    if (found != HookMap().end() && found->second.head != nullptr) {
        found->second.head->WindowProc(event);
    } else {
        OwnHandling(window, event);
    }
    current = saved;
    // The chain has delivered it, to the window too unless a hook kept it back.
    return true;
}

CSubclassWnd::~CSubclassWnd() {
    HookWindow(nullptr);
}

bool CSubclassWnd::HookWindow(QWidget* window) {
    if (hookedWindow != nullptr) {
        HookChains::Detach(*this, false);
    }
    if (window != nullptr) {
        HookChains::Attach(*this, window);
    }
    return true;
}

CSubclassWnd* CSubclassWnd::ChainHead(const QWidget* window) {
    const auto found = HookChains::HookMap().find(window);
    return found != HookChains::HookMap().end() ? found->second.head : nullptr;
}

CSubclassWnd::CurrentEvent CSubclassWnd::Current() {
    return current;
}

bool CSubclassWnd::WindowProc(QEvent* event) {
    if (nextHook != nullptr) {
        return nextHook->WindowProc(event);
    }
    if (hookedWindow != nullptr) {
        return OwnHandling(hookedWindow, event);
    }
    return false;
}

bool CSubclassWnd::Default() {
    // Another window's event is none of this hook's business.
    if (current.event == nullptr || current.window != hookedWindow) {
        return false;
    }
    // The base's, not the override: a handler that calls Default must not come back to itself.
    return CSubclassWnd::WindowProc(current.event);
}

}  // namespace platform
