// The install: every file where the daemon, its settings app and the desktop
// look for it, into a temporary prefix and with the README's own command.
#include "tests/support/engine_fixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The files of an install under `prefix` that must be there, and what they
// hold; `installedAs` is the prefix the files name (it differs under DESTDIR).
void expectInstalled(const std::string& prefix, const std::string& installedAs)
{
    for (const char* file : {"bin/marbleflow", "bin/marbleflow-render", "share/xscreensaver/config/marbleflow.xml",
                             "share/applications/marbleflow.desktop", "share/man/man6/marbleflow.6.gz",
                             "share/doc/marbleflow/copyright", "share/doc/marbleflow/changelog.gz"})
        EXPECT_TRUE(fs::is_regular_file(prefix + "/" + file)) << file;
    for (const char* size : {"16x16", "32x32", "48x48", "256x256"})
        EXPECT_TRUE(fs::is_regular_file(prefix + "/share/icons/hicolor/" + size + "/apps/marbleflow.png")) << size;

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

    // The manual page tells both command lines, the options, the files and the exit codes.
    EXPECT_EQ(runCommand("gzip -dc '" + prefix + "/share/man/man6/marbleflow.6.gz' >'" + prefix + "/page'"), 0);
    const std::string page = readFile(prefix + "/page");
    for (const char* part : {".SH OPTIONS", ".SH FILES", ".SH EXIT STATUS", "\\-\\-window\\-id", "\\-\\-no\\-image",
                             "\\-\\-remove\\-from\\-xscreensaver", "Marbleflow Screensaver.conf", "/c:1234"})
        EXPECT_NE(page.find(part), std::string::npos) << part;
}

TEST(InstallTest, IntoATemporaryPrefix)
{
    TempDir prefix;
    ASSERT_EQ(runCommand("cmake --install '" BUILD_DIR "' --prefix '" + prefix.path() + "' >'" + prefix.file("log") +
                         "' 2>&1"),
              0)
        << readFile(prefix.file("log"));
    expectInstalled(prefix.path(), prefix.path());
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
    ASSERT_EQ(runCommand("cd '" + top + "' && DESTDIR='" + stage.path() + "' " + command + " >'" + stage.file("log") +
                         "' 2>&1"),
              0)
        << command << "\n" << readFile(stage.file("log"));
    expectInstalled(stage.path() + "/usr", "/usr");
}

}  // namespace
