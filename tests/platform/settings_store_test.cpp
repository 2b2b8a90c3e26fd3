/*
 * Checks the registry-style string store kept in thrumbleworx/settings.ini under the user's
 * configuration folder. Values read back as last written, names and full keys stay apart, and an
 * unstored value reads as empty text. A relative XDG_CONFIG_HOME falls back to HOME/.config. A
 * blocked folder or a damaged file makes writes change nothing and reads give empty text.
 */
#include "platform/settings/settings_store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "../support/xdg_sandbox.h"

namespace {

namespace fs = std::filesystem;

// The damaged file below lays this key out as section Quorvelantine with entry
// data\8\highResTimer.
const std::string key = "Quorvelantine\\data\\8";
const std::string name = "highResTimer";

TEST(SettingsStore, KeepsValuesUnderTheUsersConfigurationFolder) {
    XdgSandbox sandbox;
    EXPECT_EQ(platform::readRegistryString(key, name), "") << "nothing stored yet";

    platform::writeRegistryString(key, name, "off");
    platform::writeRegistryString(key, "other", "kept");
    EXPECT_EQ(platform::readRegistryString(key, name), "off");
    platform::writeRegistryString(key, name, "on");
    EXPECT_EQ(platform::readRegistryString(key, name), "on");
    EXPECT_EQ(platform::readRegistryString(key, "other"), "kept");
    // A key that differs only in its last part reads empty, so values are kept per full key, not
    // per name.
    EXPECT_EQ(platform::readRegistryString("Quorvelantine\\data\\9", name), "");

    const std::optional<std::string> path = platform::settingsStorePath();
    ASSERT_TRUE(path);
    EXPECT_EQ(fs::path(*path), sandbox.config() / "thrumbleworx" / "settings.ini");
    EXPECT_TRUE(fs::is_regular_file(*path));
}

TEST(SettingsStore, ARelativeConfigFolderIsIgnoredForTheHomeFolder) {
    XdgSandbox sandbox;
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome != nullptr ? oldHome : "";
    setenv("HOME", sandbox.root().c_str(), 1);
    // The store must land under HOME/.config; the check on "relative" shows nothing was made
    // against the current folder.
    setenv("XDG_CONFIG_HOME", "relative/config", 1);

    platform::writeRegistryString(key, name, "off");
    EXPECT_EQ(platform::readRegistryString(key, name), "off");
    EXPECT_TRUE(fs::exists(sandbox.root() / ".config" / "thrumbleworx" / "settings.ini"));
    EXPECT_FALSE(fs::exists("relative"));

    if (oldHome != nullptr) {
        setenv("HOME", savedHome.c_str(), 1);
    } else {
        unsetenv("HOME");
    }
}

// A configuration folder that cannot be made (a file is in its way) and a damaged store: writes
// change nothing, reads give no text, and nothing throws.
TEST(SettingsStore, FailuresAreSilent) {
    XdgSandbox sandbox;
    const fs::path blocked = sandbox.root() / "blocked";
    std::ofstream(blocked) << "a file, not a folder";
    // A plain file sits where the configuration folder should be, so no thrumbleworx folder can be
    // made and the write is dropped.
    setenv("XDG_CONFIG_HOME", blocked.c_str(), 1);
    platform::writeRegistryString(key, name, "off");
    EXPECT_EQ(platform::readRegistryString(key, name), "");

    setenv("XDG_CONFIG_HOME", sandbox.config().c_str(), 1);
    // With the folder usable again, the read goes through this hand-written file, whose value
    // holds a comma.
    fs::create_directories(sandbox.config() / "thrumbleworx");
    std::ofstream(sandbox.config() / "thrumbleworx" / "settings.ini")
        << "[Quorvelantine]\ndata\\8\\highResTimer=off, but\n";
    EXPECT_EQ(platform::readRegistryString(key, name), "") << "a list is no text";
}

}  // namespace
