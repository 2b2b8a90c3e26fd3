#pragma once

#include <string>
#include <string_view>

// The names a settings file goes by: the name of a setup never saved, the ending the file
// dialogs add, their filter, and which names the command line and a drop accept.

inline constexpr const char* untitledName = "Untitled Settings.ozk";
inline constexpr const char* defaultExtension = "ozk";
// Pairs of description and pattern, each followed by "|", the list ended by another "|".
inline constexpr const char* setupFileFilter = "ozk files (*.ozk)|*.ozk|All Files (*.*)|*.*||";

// The last three characters of the name are "ozk", "ozj" or ".oz", exactly in that case. A
// name shorter than three characters has none.
bool hasAcceptedEnding(std::string_view name);

// The name ends in "LNK" or "lnk" (only these two forms): it may be a shortcut to a file.
bool isShellLinkName(std::string_view name);

// The text of the save-changes question about the file `name`.
std::string saveChangesMessage(const std::string& name);
