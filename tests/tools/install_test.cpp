// The install: every file where the daemon, its settings app and the desktop
// look for it, into a temporary prefix and with the README's own command; and
// the way back, by the files it lists.
#include "tests/support/engine_fixture.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Every install rewrites BUILD_DIR/install_manifest.txt: the tests that
// install, which ctest may run at once, take turns through this lock.
const std::string installLock = "flock '" BUILD_DIR "/install.lock' ";

// What `--version` says after `label` ("Maintainer: "), to the end of its line.
std::string versionLine(const std::string& label)
{
    TempDir dir;
    runCommand("'" SCREENSAVER "' --version >'" + dir.file("out") + "'");
    const std::string text = readFile(dir.file("out"));
    const size_t at = text.find(label);
    if (at == std::string::npos)
        return "";
    const size_t from = at + label.size();
    return text.substr(from, text.find('\n', from) - from);
}

// The files of an install under `prefix` that must be there, and what they
// hold; `installedAs` is the prefix the files name (it differs under DESTDIR).
void expectInstalled(const std::string& prefix, const std::string& installedAs)
{
    for (const char* file : {"bin/marbleflow", "share/xscreensaver/config/marbleflow.xml",
                             "share/applications/marbleflow.desktop", "share/man/man6/marbleflow.6.gz",
                             "share/doc/marbleflow/copyright", "share/doc/marbleflow/changelog.gz"})
        EXPECT_TRUE(fs::is_regular_file(prefix + "/" + file)) << file;
    for (const char* size : {"16x16", "32x32", "48x48", "256x256"})
        EXPECT_TRUE(fs::is_regular_file(prefix + "/share/icons/hicolor/" + size + "/apps/marbleflow.png")) << size;
    // A developer's tool, run from the build.
    EXPECT_FALSE(fs::exists(prefix + "/bin/marbleflow-render"));

    // The display mode in the daemon's folder is the program itself.
    const std::string mode = prefix + "/libexec/xscreensaver/marbleflow";
    EXPECT_TRUE(fs::is_symlink(mode));
    std::error_code ignored;
    EXPECT_TRUE(fs::equivalent(mode, prefix + "/bin/marbleflow", ignored));
    EXPECT_EQ(runCommand("'" + mode + "' --version >/dev/null"), 0);

    const std::string desktop = readFile(prefix + "/share/applications/marbleflow.desktop");
    EXPECT_NE(desktop.find("\nName=Marbleflow Screensaver settings\n"), std::string::npos);
    EXPECT_NE(desktop.find("\nExec=marbleflow /c\n"), std::string::npos);
    EXPECT_NE(desktop.find("\nIcon=marbleflow\n"), std::string::npos);

    // The MATE and Xfce screensavers' entry (its base name the XML's) and
    // xsecurelock's saver name the installed display mode by its full path.
    const std::string saverEntry = readFile(prefix + "/share/applications/screensavers/marbleflow.desktop");
    const std::string namedMode = installedAs + "/libexec/xscreensaver/marbleflow";
    const std::vector<std::string> lines = {"Type=Application", "Name=Marbleflow", "TryExec=" + namedMode,
                                            "Exec=" + namedMode + " --root", "Categories=Screensaver;"};
    for (const std::string& line : lines)
        EXPECT_NE(saverEntry.find("\n" + line + "\n"), std::string::npos) << line << " in\n" << saverEntry;
    const std::string saver = prefix + "/libexec/xsecurelock/saver_marbleflow";
    EXPECT_EQ(fs::status(saver).permissions() & fs::perms::others_exec, fs::perms::others_exec);
    EXPECT_NE(readFile(saver).find("exec \"" + installedAs + "/bin/marbleflow\" --root\n"), std::string::npos)
        << readFile(saver);

    // The manual page tells both command lines, the options, the files and the
    // exit codes, with examples, and who to ask, as --version does.
    EXPECT_EQ(runCommand("gzip -dc '" + prefix + "/share/man/man6/marbleflow.6.gz' >'" + prefix + "/page'"), 0);
    const std::string page = readFile(prefix + "/page");
    for (const char* part : {".SH OPTIONS", ".SH FILES", ".SH EXIT STATUS", ".SH EXAMPLES", ".SH BUGS", ".SH AUTHOR",
                             ".SH COPYRIGHT", "\\-\\-window\\-id", "\\-\\-no\\-image", "\\-\\-check\\-image",
                             "\\-\\-remove\\-from\\-xscreensaver", "Marbleflow Screensaver.conf", "/c:1234",
                             "install_manifest.txt", "MIT (Expat)"})
        EXPECT_NE(page.find(part), std::string::npos) << part;
    for (const char* label : {"Marbleflow Screensaver ", "Maintainer: ", "Homepage: ", "Report bugs to: "}) {
        const std::string value = versionLine(label);
        EXPECT_FALSE(value.empty()) << label;
        EXPECT_NE(page.find(value), std::string::npos) << label << value;
    }
    EXPECT_FALSE(std::regex_search(page, std::regex("@[A-Z_]+@"))) << "a placeholder left unfilled";

    // Licensed, in Debian's machine-readable form, naming the maintainer.
    const std::string copyright = readFile(prefix + "/share/doc/marbleflow/copyright");
    for (const char* part : {"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n",
                             "\nFiles: *\n", "\nLicense: Expat\n Permission is hereby granted"})
        EXPECT_NE(copyright.find(part), std::string::npos) << part;
    EXPECT_NE(copyright.find("Upstream-Contact: " + versionLine("Maintainer: ") + "\n"), std::string::npos);
}

TEST(InstallTest, IntoATemporaryPrefix)
{
    TempDir prefix;
    ASSERT_EQ(runCommand(installLock + "cmake --install '" BUILD_DIR "' --prefix '" + prefix.path() + "' >'" +
                         prefix.file("log") + "' 2>&1"),
              0)
        << readFile(prefix.file("log"));
    expectInstalled(prefix.path(), prefix.path());
}

// The files the install lists are all it wrote: removing them, the link in the
// daemon's folder among them, leaves only the folders it made, empty.
TEST(InstallTest, RemovingTheListedFilesLeavesNothingBehind)
{
    TempDir top;
    const std::string prefix = top.file("prefix");
    ASSERT_EQ(runCommand(installLock + "sh -c \"cmake --install '" BUILD_DIR "' --prefix '" + prefix + "' >'" +
                         top.file("log") + "' 2>&1 && cp '" BUILD_DIR "/install_manifest.txt' '" +
                         top.file("manifest") + "'\""),
              0)
        << readFile(top.file("log"));
    const std::string manifest = readFile(top.file("manifest"));
    EXPECT_NE(manifest.find(prefix + "/libexec/xscreensaver/marbleflow"), std::string::npos) << manifest;
    ASSERT_EQ(runCommand("xargs rm <'" + top.file("manifest") + "'"), 0);
    std::string left;
    for (const auto& entry : fs::recursive_directory_iterator(prefix))
        if (!entry.is_directory() || entry.is_symlink())
            left += entry.path().string() + "\n";
    EXPECT_EQ(left, "");
    EXPECT_EQ(runCommand("find '" + prefix + "' -depth -type d -exec rmdir {} +"), 0);
    EXPECT_FALSE(fs::exists(prefix));
}

// The README's install command, as written, into a staging folder (DESTDIR).
TEST(InstallTest, TheReadmesCommandAsWritten)
{
    std::istringstream readme(readFile(TEST_SOURCE_DIR "/../README.md"));
    std::string command;
    for (std::string line; std::getline(readme, line);)
        if (line.find("cmake --install build --prefix /usr") != std::string::npos)
            command = line.substr(0, line.find('#'));
    ASSERT_FALSE(command.empty()) << "no install command in the README";
    if (command.compare(0, 5, "sudo ") == 0)
        command.erase(0, 5);
    // As written, it runs from the top of the repository on build/.
    const std::string top = fs::canonical(TEST_SOURCE_DIR "/..").string();
    if (fs::canonical(BUILD_DIR) != fs::path(top) / "build")
        command.replace(command.find("build"), 5, "'" BUILD_DIR "'");
    TempDir stage;
    ASSERT_EQ(runCommand("cd '" + top + "' && DESTDIR='" + stage.path() + "' " + installLock + command + " >'" +
                         stage.file("log") + "' 2>&1"),
              0)
        << command << "\n" << readFile(stage.file("log"));
    expectInstalled(stage.path() + "/usr", "/usr");
}

}  // namespace
