#pragma once

#include <optional>
#include <string>

namespace platform {

// The per-user settings store: named string values under keys, kept in an INI file under the
// user's configuration folder. A key is a path of names separated by backslashes, such as
// "Quorvelantine\data\8"; the store keeps it as nested groups. Every call reads or writes the
// file at once, so several running copies see each other's changes; concurrent writers are
// serialised by a lock file, and the file is replaced whole, never left half written.

// Sets the named value of the key, creating the key. Failures are ignored: the value stays as it
// was.
void writeRegistryString(const std::string& key, const std::string& name, const std::string& value);

// The text of the named value of the key, or "" when the key or the value cannot be read.
std::string readRegistryString(const std::string& key, const std::string& name);

// The store's file: $XDG_CONFIG_HOME/thrumbleworx/settings.ini (see userConfigDir). Nothing when
// the user has no configuration folder.
std::optional<std::string> settingsStorePath();

}  // namespace platform
