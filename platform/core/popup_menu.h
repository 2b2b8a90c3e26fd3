#pragma once

#include <string>
#include <vector>

namespace platform {

// One entry of a popup menu as the program describes it: a command, a submenu or a separator.
// The program builds its menus as these values each time one opens; the window system's
// dialogs show them (platform/gui/dialogs.h).
struct MenuItem {
    enum class Mark {
        none,
        check,  // a check box: on when `checked`
        radio,  // one of the exclusive choices among the radio entries of the same menu
    };

    int id = 0;        // sent when chosen; 0 for separators and submenus
    std::string text;  // "&" marks the access key ("&&" is a plain "&"), after "\t" the key shown
    bool enabled = true;
    Mark mark = Mark::none;
    bool checked = false;
    std::vector<MenuItem> submenu;  // non-empty: the entry opens this menu
    bool separator = false;

    static MenuItem command(int id, std::string text) {
        MenuItem item;
        item.id = id;
        item.text = std::move(text);
        return item;
    }
    static MenuItem popup(std::string text, std::vector<MenuItem> items) {
        MenuItem item;
        item.text = std::move(text);
        item.submenu = std::move(items);
        return item;
    }
    static MenuItem line() {
        MenuItem item;
        item.separator = true;
        return item;
    }
};

using PopupMenu = std::vector<MenuItem>;

}  // namespace platform
