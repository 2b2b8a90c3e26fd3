#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

// Points XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_RUNTIME_DIR at fresh folders of a temporary
// directory for the life of the object, and puts the old values back afterwards: tests of the
// settings store and the desktop files never touch the user's own.
class XdgSandbox {
public:
    XdgSandbox() {
        char pattern[] = "/tmp/thrumbleworx-xdg-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) {
            ADD_FAILURE() << "no temporary folder";
            return;
        }
        root_ = pattern;
        for (Variable& v : variables_) {
            if (const char* old = std::getenv(v.name)) {
                v.old = old;
            }
            const std::filesystem::path dir = root_ / v.folder;
            std::filesystem::create_directory(dir);
            ::chmod(dir.c_str(), 0700);
            ::setenv(v.name, dir.c_str(), 1);
        }
    }
    ~XdgSandbox() {
        for (const Variable& v : variables_) {
            if (v.old) {
                ::setenv(v.name, v.old->c_str(), 1);
            } else {
                ::unsetenv(v.name);
            }
        }
        std::error_code ignored;
        // Folders a test made read-only must be opened again before they can go.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root_, ignored)) {
            if (entry.is_directory(ignored)) {
                ::chmod(entry.path().c_str(), 0700);
            }
        }
        std::filesystem::remove_all(root_, ignored);
    }
    XdgSandbox(const XdgSandbox&) = delete;
    XdgSandbox& operator=(const XdgSandbox&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path config() const { return root_ / "config"; }
    std::filesystem::path data() const { return root_ / "data"; }
    std::filesystem::path runtime() const { return root_ / "runtime"; }

private:
    struct Variable {
        const char* name;
        const char* folder;
        std::optional<std::string> old;
    };
    std::filesystem::path root_;
    Variable variables_[3] = {{"XDG_CONFIG_HOME", "config", {}},
                              {"XDG_DATA_HOME", "data", {}},
                              {"XDG_RUNTIME_DIR", "runtime", {}}};
};
