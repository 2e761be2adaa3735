// Whole-file replacement: the file replaced at once with its mode, or left as
// it was with a reason; never over another program's save since the read;
// nothing left beside it.
#include "platform/files.h"
#include "tests/support/engine_fixture.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Each test starts from a file named list holding "old\n" with mode 0640 in its own temporary
// folder.
class ReplaceFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::ofstream(path()) << "old\n";
        fs::permissions(path(), fs::perms(0640));
    }
    std::string path() const { return dir.file("list"); }
    // The names in the folder: only the file itself once a replacement ends.
    size_t entries() const { return size_t(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator())); }
    TempDir dir;
};

TEST_F(ReplaceFileTest, ReplacesAtOnceKeepingTheMode)
{
    std::string reason;
    // replaceFile compares the file against this stamp taken at read time to decide whether
    // someone else saved in between.
    const FileStamp read = stampFile(path());
    ASSERT_TRUE(read.exists);
    ASSERT_EQ(replaceFile(path(), "new\n", read, reason), Replacement::done) << reason;
    EXPECT_EQ(readFile(path()), "new\n");
    EXPECT_EQ(fs::status(path()).permissions(), fs::perms(0640));
    // A new inode shows that the new text was renamed over the file.
    EXPECT_NE(stampFile(path()).inode, read.inode) << "renamed over it, never written in place";
    // A single entry shows that no temporary file was left behind.
    EXPECT_EQ(entries(), 1u);
}

TEST_F(ReplaceFileTest, AnotherSaveSinceTheReadIsNeverOverwritten)
{
    // In place at the same size (at once: within the clock's step), renamed over it, removed.
    struct Save {
        const char* name;
        void (*save)(const std::string& path);
    };
    const Save saves[] = {
        {"in place", [](const std::string& p) { std::ofstream(p) << "mid\n"; }},
        {"renamed over", [](const std::string& p) {
             std::ofstream(p + ".theirs") << "theirs\n";
             fs::rename(p + ".theirs", p);
         }},
        {"removed", [](const std::string& p) { fs::remove(p); }},
    };
    for (const Save& s : saves) {
        // SetUp is called again because the previous save may have changed or removed the file.
        // The folder itself is kept between cases.
        SetUp();
        const FileStamp before = stampFile(path());
        s.save(path());
        const std::string theirs = fs::exists(path()) ? readFile(path()) : "(none)";
        std::string reason;
        // Each kind of save must be caught, and the other program's contents or absence must
        // survive untouched.
        EXPECT_EQ(replaceFile(path(), "ours\n", before, reason), Replacement::changedMeanwhile) << s.name;
        EXPECT_EQ(fs::exists(path()) ? readFile(path()) : "(none)", theirs) << s.name;
        // After the removed case the folder must be empty. After the others it must hold just the
        // file.
        EXPECT_EQ(entries(), fs::exists(path()) ? 1u : 0u) << s.name;
    }
}

TEST_F(ReplaceFileTest, EmptyTextRemovesTheFileUnlessItChanged)
{
    std::string reason;
    const FileStamp read = stampFile(path());
    // Appending makes the old stamp stale, so removal is refused. A fresh stamp then lets empty
    // text delete the file.
    std::ofstream(path(), std::ios::app) << "more\n";
    EXPECT_EQ(replaceFile(path(), "", read, reason), Replacement::changedMeanwhile);
    EXPECT_TRUE(fs::exists(path()));
    EXPECT_EQ(replaceFile(path(), "", stampFile(path()), reason), Replacement::done) << reason;
    EXPECT_FALSE(fs::exists(path()));
}

TEST_F(ReplaceFileTest, ANewFileTakesTheUsualMode)
{
    fs::remove(path());
    std::string reason;
    // A stamp of a missing file stands for "absent at read", so creating the file goes ahead.
    ASSERT_EQ(replaceFile(path(), "made\n", stampFile(path()), reason), Replacement::done) << reason;
    EXPECT_EQ(readFile(path()), "made\n");
    // A new file gets owner read and write and no execute bits.
    EXPECT_EQ(fs::status(path()).permissions() & fs::perms(0111), fs::perms::none);
    EXPECT_EQ(fs::status(path()).permissions() & fs::perms(0600), fs::perms(0600));
}

TEST_F(ReplaceFileTest, AReadOnlyFileIsRefusedEvenForRoot)
{
    // Mode 0444 is refused with a fixed reason even when the process could write anyway. The old
    // text stays and no temporary file is left.
    fs::permissions(path(), fs::perms(0444));
    std::string reason;
    EXPECT_EQ(replaceFile(path(), "new\n", stampFile(path()), reason), Replacement::failed);
    EXPECT_EQ(reason, "it is read-only");
    EXPECT_EQ(readFile(path()), "old\n");
    EXPECT_EQ(entries(), 1u);
}

}  // namespace
