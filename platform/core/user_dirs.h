#pragma once

#include <optional>
#include <string>

namespace platform {

// The per-user base folders of the desktop: $XDG_CONFIG_HOME (settings) and $XDG_DATA_HOME
// (file types, desktop entries, icons), or ~/.config and ~/.local/share where the variable is
// unset, empty or not an absolute path (a relative one must be ignored, or the files would land
// wherever the program was started). Nothing when there is no home folder either. The folders
// are not created.
std::optional<std::string> userConfigDir();
std::optional<std::string> userDataDir();

}  // namespace platform
