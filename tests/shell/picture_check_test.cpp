// marbleflow --check-image: whether a picture loads, as the program says it,
// for the pictures and the paths a user may give it.
#include "shell/picture_check.h"
#include "tests/decoders/image_files.h"
#include "tests/support/process.h"

#include <filesystem>

namespace {

class PictureCheckTest : public testing::Test {
protected:
    // Runs --check-image on `path` (given as one argument, whatever it holds);
    // returns the exit status, with standard output in `out` and error in `err`.
    int check(const std::string& path)
    {
        writeBytes(dir.file("path"), path);
        const StartedProgram program("cd '" + dir.path() + "' && env -u DISPLAY '" SCREENSAVER
                                     "' --check-image \"$(cat path)\" >out 2>err");
        const int status = program.exitStatus(20);
        out = readFile(dir.file("out"));
        err = readFile(dir.file("err"));
        return status;
    }

    TempDir dir;
    std::string out, err;
};

// Pictures that load, under the names people give them: the size in the file
// and the format. A 1 x 1 picture and an all-black one load like any other.
TEST_F(PictureCheckTest, PicturesThatLoadTellTheirSizeAndFormat)
{
    TempDir pictures;
    writePpm(pictures.file("picture.ppm"), scatterPicture(9, 6, 7, 1));
    const std::string in = "'" + pictures.file("picture.ppm") + "'";
    const struct {
        const char* name;
        const char* encode;  // the command that writes it to OUT
        const char* summary;
    } cases[] = {
        {"picture.png", "convert IN OUT", "9 x 6 PNG"},
        {"PHOTO.JPEG", "cjpeg IN >OUT", "9 x 6 JPEG"},
        {"photo.jpe", "cjpeg IN >OUT", "9 x 6 JPEG"},
        {"photo.Jpg", "cjpeg IN >OUT", "9 x 6 JPEG"},
        {"my photo (2).jpeg", "cjpeg IN >OUT", "9 x 6 JPEG"},
        {"Été über.gif", "convert IN OUT", "9 x 6 GIF"},
        {"-dash.bmp", "convert IN BMP3:OUT", "9 x 6 BMP"},
        {"picture.pcx", "convert IN OUT", "9 x 6 PCX"},
        {"dot.png", "convert -size 1x1 xc:red OUT", "1 x 1 PNG"},
        {"black.jpg", "convert -size 64x48 xc:black OUT", "64 x 48 JPEG"},
        // Beyond twice the canvas each way it is read reduced, but tells its own size.
        {"big.jpg", "convert -size 1400x1000 gradient:white-black OUT", "1400 x 1000 JPEG"},
    };
    for (const auto& c : cases) {
        const std::string path = pictures.file(c.name);
        std::string command = c.encode;
        if (command.find("IN") != std::string::npos)
            command.replace(command.find("IN"), 2, in);
        command.replace(command.find("OUT"), 3, "'" + path + "'");
        ENCODE(command);
        EXPECT_EQ(check(path), 0) << c.name << ": " << err;
        EXPECT_EQ(out, path + ": loads: " + c.summary + "\n");
        EXPECT_EQ(err, "");
    }
    // A path that starts with a dash, given as it is.
    writeBytes(dir.file("-here.png"), readFile(pictures.file("picture.png")));
    EXPECT_EQ(check("-here.png"), 0);
    EXPECT_EQ(out, "-here.png: loads: 9 x 6 PNG\n");
}

// Anything else: the reason, exit status 1, at once.
TEST_F(PictureCheckTest, RefusalsTellWhy)
{
    writeBytes(dir.file("garbage.jpeg"), "not a picture at all");
    writeBytes(dir.file("notes.txt"), "not a picture at all");
    writeBytes(dir.file("empty.png"), "");
    std::filesystem::create_directory(dir.file("folder.png"));
    ENCODE("mkfifo '" + dir.file("pipe.png") + "'");
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        {"garbage.jpeg", "JPEG: not a JPEG file: starts with 0x6e 0x6f"},
        {"notes.txt", "no loader for the extension \"txt\""},
        {"empty.png", "empty file"},
        {"missing.png", "cannot open the file"},
        {"folder.png", "cannot read the file"},
        // Reading a pipe would wait for a writer.
        {"pipe.png", "not a regular file"},
        {"", "no extension to choose a loader by"},
    };
    for (const auto& c : cases) {
        const std::string path = *c.name ? dir.file(c.name) : "";
        EXPECT_EQ(check(path), 1) << c.name;
        EXPECT_EQ(out, path + ": does not load: " + c.reason + "\n") << c.name;
        EXPECT_EQ(err, "") << c.name;
    }
}

// The same answer in the program's own process, as the dialog asks it.
TEST(PictureCheckFileTest, AnswersWithoutPrinting)
{
    TempDir dir;
    writePpm(dir.file("picture.ppm"), scatterPicture(9, 6, 7, 1));
    ENCODE("cjpeg '" + dir.file("picture.ppm") + "' >'" + dir.file("picture.JPE") + "'");
    std::string summary;
    EXPECT_TRUE(checkPictureFile(dir.file("picture.JPE"), summary));
    EXPECT_EQ(summary, "9 x 6 JPEG");
    EXPECT_FALSE(checkPictureFile(dir.file("missing.jpg"), summary));
    EXPECT_EQ(summary, "cannot open the file");
}

}  // namespace
