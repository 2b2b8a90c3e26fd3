#include "platform/core/shell_paths.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using platform::ShellLinkTarget;
using Status = platform::ShellLinkTarget::Status;

namespace {

class ShellPaths : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/thrumbleworx-paths-XXXXXX";
        dir = ::mkdtemp(pattern);
        // /tmp itself may be a link: the expected full paths start where it really is.
        real = fs::canonical(dir);
        fs::create_directory(dir / "store");
        std::ofstream(dir / "store" / "take1.ozk") << "x";
        std::ofstream(dir / "plain.lnk") << "a shortcut of another system";
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir, real;
};

}  // namespace

TEST_F(ShellPaths, AShortcutIsASymbolicLinkFollowedOneStep) {
    fs::create_symlink("store/take1.ozk", dir / "song.lnk");
    fs::create_symlink(dir / "store" / "take1.ozk", dir / "absolute.LNK");
    fs::create_symlink("song.lnk", dir / "chain.lnk");
    fs::create_symlink("store/gone.ozk", dir / "dangling.lnk");
    // Resolved, the target would be a longer path than any file call takes.
    const fs::path deep = dir / std::string(200, 'd');
    fs::create_directory(deep);
    fs::create_symlink(std::string(PATH_MAX - 100, 'n'), deep / "long.lnk");

    struct Case {
        fs::path link;
        Status status;
        std::string target;
    };
    const Case cases[] = {
        {dir / "song.lnk", Status::resolved, (dir / "store/take1.ozk").string()},
        {dir / "absolute.LNK", Status::resolved, (dir / "store/take1.ozk").string()},
        // The target keeps the name the shortcut gives it, even when that is a link again.
        {dir / "chain.lnk", Status::resolved, (dir / "song.lnk").string()},
        {dir / "dangling.lnk", Status::resolved, (dir / "store/gone.ozk").string()},
        {dir / "plain.lnk", Status::notALink, ""},
        {dir / "missing.lnk", Status::notALink, ""},
        {deep / "long.lnk", Status::targetUnknown, ""},
    };
    for (const Case& c : cases) {
        const ShellLinkTarget t = platform::resolveShellLink(c.link);
        EXPECT_EQ(t.status, c.status) << c.link;
        EXPECT_EQ(t.path, c.target) << c.link;
    }
}

TEST_F(ShellPaths, TheFolderIsMadeFullTheFileKeepsItsName) {
    fs::create_directory_symlink("store", dir / "via");
    fs::create_symlink("store/take1.ozk", dir / "mine.ozk");
    const std::string store = (real / "store").string();
    struct Case {
        std::string in;
        std::optional<std::string> out;
    };
    const Case cases[] = {
        {(dir / "store/take1.ozk").string(), store + "/take1.ozk"},
        {(dir / "via/take1.ozk").string(), store + "/take1.ozk"},
        {(dir / "store/../store/./take1.ozk").string(), store + "/take1.ozk"},
        {(dir / "mine.ozk").string(), (real / "mine.ozk").string()},  // a link keeps its name
        {(dir / "store/not-yet.ozk").string(), store + "/not-yet.ozk"},
        {"/x.ozk", "/x.ozk"},
        {(dir / "nowhere/x.ozk").string(), std::nullopt},
        {(dir / "store/take1.ozk/x.ozk").string(), std::nullopt},  // a file is no folder
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::canonicalPath(c.in), c.out) << c.in;
    }

    // A name given without a folder is in the current one.
    const fs::path before = fs::current_path();
    fs::current_path(dir / "via");
    EXPECT_EQ(platform::canonicalPath("take1.ozk"), store + "/take1.ozk");
    EXPECT_EQ(platform::canonicalPath("../mine.ozk"), (real / "mine.ozk").string());
    fs::current_path(before);
}
