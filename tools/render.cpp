// The render tool: the paint engine run as the screensaver runs it, headless.
// It runs on memory bitmaps, with no display, timer or waiting, and writes what
// the screensaver would show.
#include "decoders/image_load.h"
#include "decoders/loaders.h"
#include "engine/engine.h"
#include "engine/pass.h"
#include "engine/present.h"
#include "engine/start.h"
#include "palettes/pixel_table.h"
#include "shapes/shapes.h"
#include "shell/settings.h"
#include "state/canvas.h"
#include "state/options.h"
#include "tools/fields/fields.h"
#include "vector/vector.h"

#include <allegro.h>
#include <loadpng.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

// The --help text, printed by main; it has to be kept in step with parseArguments by hand, since
// nothing ties the two together.
const char* const usage =
    "usage: marbleflow-render [options]\n"
    "  --seed N          seed the random generator with N instead of the clock\n"
    "  --preset K        start from preset K (0..10)\n"
    "  --image PATH      start from the image at PATH\n"
    "                    (neither: start from the stored settings, as the screensaver does)\n"
    "  --set NAME=VALUE  after the start, set an engine field or option (repeatable)\n"
    "  --stamp X,Y[,N]   after --set and --swatch, stamp N shapes (default 1) at (X, Y),\n"
    "                    size shapeSize, with paintShape (repeatable)\n"
    "  --swatch          paint the colour cycle (entries 1..128) into the canvas as\n"
    "                    128 upright bands, after the start and the --set fields\n"
    "  --frames N        run N passes (default 1)\n"
    "  --png FILE        the last presented frame as a 640 x 480 PNG\n"
    "  --film PREFIX     also each presented frame from pass --film-from (default 1) on,\n"
    "                    one every --film-every passes (default 1), as PREFIX-NNNNNN.png\n"
    "                    (NNNNNN: the pass)"
    "  --canvas FILE     the canvas after the last pass as binary PGM\n"
    "  --view FILE       the view buffer after the last pass as binary PGM\n"
    "  --state FILE      every engine field as one JSON object\n"
    "  --bench           median and 99th percentile of a whole pass and of presentFrame\n"
    "                    alone (and of paintShape over the stamps)\n"
    "  --simd TARGET     run the vector code for TARGET (one --version lists), or\n"
    "                    \"scalar\" for the painters' own loops, instead of the\n"
    "                    processor's best\n"
    "  --no-gathers      the same as --simd scalar: the portable path, taken where\n"
    "                    the processor has no instruction set compiled in (to measure it)\n"
    "  --decode IN       instead of running: load the image IN through the image\n"
    "                    loaders at 32 bits per pixel and write it with --png;\n"
    "                    a refused file gives its reason on standard error\n"
    "  --version         the version and the vector targets compiled in\n"
    "  --help            this text\n";

// main returns exitBadArguments for every ArgumentError and exitFailure for every OutputError; run
// also returns exitBadArguments when --simd names a target this processor cannot run, and
// exitFailure for an unreadable or undecodable image.
enum ExitStatus { exitOk = 0, exitFailure = 1, exitBadArguments = 2 };

// An empty output path means that output is not written, and an empty optional means the option
// was not given; a repeated single-valued option keeps its last value.
struct Options {
    std::optional<int64_t> seed;
    std::optional<int32_t> preset;
    std::optional<std::string> image;
    std::optional<std::string> decode;
    // Kept in command-line order, so applyAssignments writes them in that order and a later --set
    // of the same name overrides an earlier one.
    std::vector<std::pair<std::string, std::string>> assignments;
    struct Stamp {
        // stampAfter limits x and y to -10000..10000 and count to 1..1000000.
        int32_t x, y, count;
    };
    std::vector<Stamp> stamps;
    int32_t frames = 1;
    std::string png, canvasPgm, viewPgm, state;
    std::string film;
    // intAfter keeps both at least 1, so filmEvery is never zero where runPasses divides by it.
    int32_t filmFrom = 1, filmEvery = 1;
    bool swatch = false;
    bool bench = false;
    // Set by --simd or, as "scalar", by --no-gathers; whichever comes last on the command line
    // wins.
    std::optional<std::string> simd;
    bool version = false;
    bool help = false;
};

// Thrown by the parsing here and by checkAssignments and applyAssignments; main prints the message
// with a pointer to --help.
struct ArgumentError {
    std::string message;
};

// Moves i onto the value, so the caller's loop then steps past it and never reads the value as an
// option.
std::string valueAfter(int& i, int argc, char** argv)
{
    if (i + 1 >= argc)
        throw ArgumentError{std::string(argv[i]) + " needs a value"};
    return argv[++i];
}

int32_t intAfter(int& i, int argc, char** argv, int32_t low, int32_t high)
{
    // The option's name is copied before valueAfter moves i, so the message can still name it; the
    // range is inclusive, so --preset 10 passes and --preset 11 is refused.
    const std::string option = argv[i];
    const std::string text = valueAfter(i, argc, argv);
    int32_t value = 0;
    if (!parseInt(text, value) || value < low || value > high)
        throw ArgumentError{option + " takes a whole number from " + std::to_string(low) + " to " +
                            std::to_string(high) + ", not \"" + text + "\""};
    return value;
}

// X,Y[,N]: a point within 10000 pixels of the canvas and 1..1000000 stamps.
Options::Stamp stampAfter(int& i, int argc, char** argv)
{
    // The value is split at every comma: "3,4,7" gives {3, 4, 7} and "3" gives {3}, which the size
    // check then refuses.
    const std::string text = valueAfter(i, argc, argv);
    std::vector<int32_t> numbers;
    size_t from = 0;
    bool parsed = true;
    // comma starts at 0 only to enter the loop; once find returns npos, substr takes the rest of
    // the text and the loop ends, and the step's comma + 1 on npos is never used.
    for (size_t comma = 0; parsed && comma != std::string::npos; from = comma + 1) {
        comma = text.find(',', from);
        int32_t value = 0;
        parsed = parseInt(text.substr(from, comma - from), value);
        numbers.push_back(value);
    }
    // The size tests come first and && stops at the first false one, so numbers[1] and numbers[2]
    // are read only when they exist.
    const bool valid = parsed && (numbers.size() == 2 || numbers.size() == 3) && std::abs(numbers[0]) <= 10000 &&
                       std::abs(numbers[1]) <= 10000 &&
                       (numbers.size() == 2 || (numbers[2] >= 1 && numbers[2] <= 1000000));
    if (!valid)
        throw ArgumentError{"--stamp takes X,Y or X,Y,N (|X|, |Y| <= 10000, N 1..1000000), not \"" + text + "\""};
    return {numbers[0], numbers[1], numbers.size() == 3 ? numbers[2] : 1};
}

// Options may come in any order; checks that involve more than one option wait until every
// argument has been read.
Options parseArguments(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; i++) {
        const std::string arg = argv[i];
        if (arg == "--seed")
            o.seed = intAfter(i, argc, argv, 0, INT32_MAX);
        else if (arg == "--preset")
            o.preset = intAfter(i, argc, argv, 0, 10);
        else if (arg == "--image")
            o.image = valueAfter(i, argc, argv);
        else if (arg == "--decode")
            o.decode = valueAfter(i, argc, argv);
        else if (arg == "--set") {
            const std::string text = valueAfter(i, argc, argv);
            const size_t eq = text.find('=');
            // eq == 0 refuses an empty name; an empty value is allowed here and left to the
            // field's write to accept or refuse.
            if (eq == std::string::npos || eq == 0)
                throw ArgumentError{"--set takes NAME=VALUE, not \"" + text + "\""};
            o.assignments.emplace_back(text.substr(0, eq), text.substr(eq + 1));
        } else if (arg == "--stamp")
            o.stamps.push_back(stampAfter(i, argc, argv));
        else if (arg == "--frames")
            o.frames = intAfter(i, argc, argv, 0, INT32_MAX);
        else if (arg == "--png")
            o.png = valueAfter(i, argc, argv);
        else if (arg == "--film")
            o.film = valueAfter(i, argc, argv);
        else if (arg == "--film-from")
            o.filmFrom = intAfter(i, argc, argv, 1, INT32_MAX);
        else if (arg == "--film-every")
            o.filmEvery = intAfter(i, argc, argv, 1, INT32_MAX);
        else if (arg == "--canvas")
            o.canvasPgm = valueAfter(i, argc, argv);
        else if (arg == "--view")
            o.viewPgm = valueAfter(i, argc, argv);
        else if (arg == "--state")
            o.state = valueAfter(i, argc, argv);
        else if (arg == "--swatch")
            o.swatch = true;
        else if (arg == "--bench")
            o.bench = true;
        else if (arg == "--simd")
            o.simd = valueAfter(i, argc, argv);
        else if (arg == "--no-gathers")
            o.simd = "scalar";
        else if (arg == "--version")
            o.version = true;
        else if (arg == "--help" || arg == "-h")
            o.help = true;
        else
            throw ArgumentError{"unknown argument \"" + arg + "\""};
    }
    if (o.preset && o.image)
        throw ArgumentError{"--preset and --image exclude each other"};
    // --png is the only output --decode writes, so without it the decode would produce nothing.
    if (o.decode && o.png.empty())
        throw ArgumentError{"--decode needs --png"};
    return o;
}

// The field called `name`, or fields.end(). (A lambda may not capture a structured
// binding in C++17, so the loops below pass the name in here.)
FieldList::const_iterator findField(const FieldList& fields, const std::string& name)
{
    return std::find_if(fields.begin(), fields.end(), [&](const EngineField& f) { return f.name == name; });
}

// Checks every assignment against the field table before anything runs.
void checkAssignments(const Options& o, const FieldList& fields)
{
    for (const auto& [name, value] : o.assignments) {
        auto it = findField(fields, name);
        if (it == fields.end())
            throw ArgumentError{"--set: unknown field \"" + name + "\""};
        // A field with no write function is read-only; it still appears in --state. run checks
        // this before Allegro or the engine starts, so a bad --set changes nothing.
        if (!it->write)
            throw ArgumentError{"--set: \"" + name + "\" cannot be set"};
    }
}

void applyAssignments(const Options& o, const FieldList& fields)
{
    // Collects each distinct afterSet hook and calls them only after every write, so fields that
    // share a hook trigger it once, with all new values in place.
    std::vector<void (*)()> followUps;
    for (const auto& [name, value] : o.assignments) {
        // checkAssignments has already refused unknown names, so findField finds a match here.
        const EngineField& field = *findField(fields, name);
        if (!field.write(value))
            throw ArgumentError{"--set: \"" + value + "\" is not a valid value for " + name};
        if (field.afterSet && std::find(followUps.begin(), followUps.end(), field.afterSet) == followUps.end())
            followUps.push_back(field.afterSet);
    }
    for (auto followUp : followUps)
        followUp();
}

struct OutputError {
    std::string message;
};

void writePgm(const std::string& path, BITMAP* bmp)
{
    // P5 header with the canvas size and 255, then the raw bytes of each row; bmp->line[y] is read
    // as one byte per pixel, so bmp is expected to be an 8-bit bitmap of canvas size.
    std::ofstream out(path, std::ios::binary);
    out << "P5\n" << canvasWidth << " " << canvasHeight << "\n255\n";
    for (int y = 0; y < canvasHeight; y++)
        out.write(reinterpret_cast<const char*>(bmp->line[y]), canvasWidth);
    // The stream keeps its failure state, so a path that could not be opened is also reported
    // here, at the flush.
    if (!out.flush())
        throw OutputError{"cannot write " + path};
}

void writePng(const std::string& path, BITMAP* picture)
{
    // loadpng writes 32-bit bitmaps with their (unused) alpha bytes; go through 24 bits.
    BITMAP* rgb = create_bitmap_ex(24, picture->w, picture->h);
    if (!rgb)
        throw OutputError{"cannot write " + path};
    blit(picture, rgb, 0, 0, 0, 0, picture->w, picture->h);
    // save_png returns nonzero on failure; the 24-bit copy is freed before the throw either way.
    const int result = save_png(path.c_str(), rgb, nullptr);
    destroy_bitmap(rgb);
    if (result != 0)
        throw OutputError{"cannot write " + path};
}

void writeState(const std::string& path, const FieldList& fields)
{
    // One key per field name, written on a single line by dump(); a field listed twice would keep
    // only its last value.
    nlohmann::json state = nlohmann::json::object();
    for (const EngineField& field : fields)
        state[field.name] = field.read();
    std::ofstream out(path);
    out << state.dump() << "\n";
    if (!out.flush())
        throw OutputError{"cannot write " + path};
}

// Bands of 5 columns: entry 1 at the left, entry 128 at the right.
void paintSwatch()
{
    for (int y = 0; y < canvasHeight; y++)
        for (int x = 0; x < canvasWidth; x++)
            canvas->line[y][x] = static_cast<uint8_t>(1 + x * 128 / canvasWidth);
}

struct PassTimes {
    std::vector<double> pass, present, stamp;
};

using Clock = std::chrono::steady_clock;

double micros(Clock::time_point a, Clock::time_point b)
{
    // A double count of microseconds, so times below one microsecond still show.
    return std::chrono::duration<double, std::micro>(b - a).count();
}

void stampShapes(const std::vector<Options::Stamp>& stamps, PassTimes& times)
{
    // Every shape is timed, with or without --bench; only --bench prints the times. Stamps come
    // after --set and --swatch and before any pass, as run orders them.
    for (const Options::Stamp& s : stamps)
        for (int32_t k = 0; k < s.count; k++) {
            const auto t0 = Clock::now();
            paintShape(s.x, s.y, shapeSize);
            times.stamp.push_back(micros(t0, Clock::now()));
        }
}

// A film frame's file: PREFIX-NNNNNN.png, NNNNNN the pass.
std::string filmFrameName(const std::string& prefix, int32_t pass)
{
    char number[16];
    // Six digits with zeros in front, so pass 7 gives PREFIX-000007.png.
    std::snprintf(number, sizeof number, "%06d", int(pass));
    return prefix + "-" + number + ".png";
}

// Only a benchmark keeps each pass's time: otherwise a long run would grow by
// one entry a pass, all night. A film writes its frames on the way.
void runPasses(const Options& o, PassTimes& times)
{
    for (int32_t pass = 1; pass <= o.frames; pass++) {
        if (o.bench) {
            const auto t0 = Clock::now();
            runPass();
            times.pass.push_back(micros(t0, Clock::now()));
        } else {
            runPass();
        }
        // With filmFrom 3 and filmEvery 2, passes 3, 5, 7 and so on are written; screenBuffer then
        // holds the frame this pass presented.
        if (!o.film.empty() && pass >= o.filmFrom && (pass - o.filmFrom) % o.filmEvery == 0)
            writePng(filmFrameName(o.film, pass), screenBuffer);
    }
}

// presentFrame alone, on the picture the passes left: its work does not depend
// on what the picture holds.
void timePresentation(PassTimes& times)
{
    // 200 samples put the 99th percentile at index 198 of the sorted times.
    constexpr int repeats = 200;
    for (int i = 0; i < repeats; i++) {
        const auto t0 = Clock::now();
        presentFrame(presentedPicture());
        times.present.push_back(micros(t0, Clock::now()));
    }
}

// The image the tool was given stays the run's picture over every re-read of
// the stored choices.
std::string pinnedImagePath;

// Installed as optionsReloadHook only with --image; loadSettings rewrites imagePath from the
// stored choices, and the next line puts the given path back.
void reloadWithPinnedImage()
{
    loadSettings();
    imagePath = pinnedImagePath;
}

// samples is taken by value, so sorting it leaves the caller's vector unchanged.
void printBench(const char* name, std::vector<double> samples, const char* unit = "passes")
{
    if (samples.empty()) {
        std::printf("%-13s no %s\n", name, unit);
        return;
    }
    std::sort(samples.begin(), samples.end());
    // For an even count this takes the upper of the two middle samples: 200 samples give index
    // 100.
    const double median = samples[samples.size() / 2];
    // Clamped to the last sample for small counts: one sample gives min(0, 0) = 0 and 200 give
    // min(199, 198) = 198.
    const double p99 = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
    std::printf("%-13s median %8.1f us  p99 %8.1f us  (%zu %s)\n", name, median, p99, samples.size(), unit);
}

bool readable(const std::string& path)
{
    // Only opens and closes the file; run calls it before Allegro starts, so a missing image ends
    // the run early with exitFailure.
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    std::fclose(f);
    return true;
}

// Reads an image as the image start does, converted to 32 bits per pixel, and
// writes it as PNG; nothing of the engine runs. A refused file gives its reason.
int decodeImage(const std::string& path, const std::string& png)
{
    // No system driver, so no display or input is needed; the 32-bit depth and COLORCONV_TOTAL are
    // set before loading so that the loaded bitmap is converted to 32 bits.
    install_allegro(SYSTEM_NONE, &errno, atexit);
    set_color_depth(32);
    registerImageLoaders();
    set_color_conversion(COLORCONV_TOTAL);
    PALETTE palette = {};  // black where a file brings fewer colours than its pixels use
    BITMAP* picture = loadImageFile(path.c_str(), palette);
    if (!picture) {
        std::fprintf(stderr, "marbleflow-render: cannot read %s: %s\n", path.c_str(), loadFailure());
        return exitFailure;
    }
    // picture is freed before the OutputError goes on to main, which reports it.
    try {
        writePng(png, picture);
    } catch (const OutputError&) {
        destroy_bitmap(picture);
        throw;
    }
    destroy_bitmap(picture);
    return exitOk;
}

std::string joinedNames(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : " ") + name;
    return text;
}

void printVersion()
{
    std::printf("marbleflow-render 1.0.0.1\n");
    std::printf("vector targets compiled in: %s\n", joinedNames(compiledVectorTargets()).c_str());
    std::printf("this processor runs: %s\n", joinedNames(runnableVectorTargets()).c_str());
    std::printf("in force: %s\n", vectorTargetName().c_str());
}

int run(const Options& o)
{
    // The target is chosen before --version is handled, so --version with --simd reports the
    // chosen target as in force.
    if (o.simd && !chooseVectorTarget(*o.simd)) {
        std::fprintf(stderr, "marbleflow-render: no vector target \"%s\" here; this processor runs: %s\n",
                     o.simd->c_str(), joinedNames(runnableVectorTargets()).c_str());
        return exitBadArguments;
    }
    if (o.version) {
        printVersion();
        return exitOk;
    }
    if (o.decode)
        return decodeImage(*o.decode, o.png);
    // Assignments are checked and the image probed before Allegro or the engine starts, so these
    // failures leave nothing to tear down.
    const FieldList fields = allEngineFields();
    checkAssignments(o, fields);
    if (o.image && !readable(*o.image)) {
        std::fprintf(stderr, "marbleflow-render: cannot read %s\n", o.image->c_str());
        return exitFailure;
    }

    install_allegro(SYSTEM_NONE, &errno, atexit);
    set_color_depth(32);
    // Settings are read before startEngine, so the engine starts from the stored choices.
    loadSettings();

    // The display stands in as a memory bitmap of the run's 640 x 480 x 32 screen.
    screen = create_bitmap_ex(32, canvasWidth, canvasHeight);
    // -1 when --seed is absent; --seed only takes 0..INT32_MAX, so a given seed never equals -1.
    fixedSeed = o.seed ? *o.seed : -1;
    if (!screen || !startEngine()) {
        std::fprintf(stderr, "marbleflow-render: out of memory\n");
        return exitFailure;
    }
    // Set after startEngine; with --image, the hook is replaced so that re-reading the stored
    // choices keeps the given image.
    optionsReloadHook = loadSettings;
    if (o.image) {
        pinnedImagePath = imagePath = *o.image;
        optionsReloadHook = reloadWithPinnedImage;
    }
    // parseArguments has refused --preset together with --image, so at most one of the first two
    // branches can apply.
    if (o.preset)
        beginPresetPicture(*o.preset);
    else if (o.image)
        beginImagePicture();
    else
        beginPicture();
    // The --set fields are written after the start so that the start does not overwrite them, and
    // the swatch comes after them, as --help describes.
    applyAssignments(o, fields);
    if (o.swatch)
        paintSwatch();

    PassTimes times;
    stampShapes(o.stamps, times);
    // With --frames 0 no pass runs, so the pixel table is rebuilt and the picture presented once
    // here, giving --png a frame of the unrun canvas.
    if (o.frames == 0) {
        rebuildPixelTable();
        presentFrame(presentedPicture());
    }
    runPasses(o, times);

    // Written after the last pass, so --png holds the last presented frame.
    if (!o.png.empty())
        writePng(o.png, screenBuffer);
    if (!o.canvasPgm.empty())
        writePgm(o.canvasPgm, canvas);
    if (!o.viewPgm.empty())
        writePgm(o.viewPgm, viewBuffer);
    if (!o.state.empty())
        writeState(o.state, fields);
    // presentFrame is timed only after the outputs are written, so its 200 extra presentations
    // cannot change what --png captured.
    if (o.bench) {
        timePresentation(times);
        printBench("pass", times.pass);
        printBench("presentFrame", times.present, "presentations");
        if (!times.stamp.empty())
            printBench("paintShape", times.stamp, "stamps");
        std::printf("%-13s %s (compiled in: %s)\n", "vector code", vectorTargetName().c_str(),
                    joinedNames(compiledVectorTargets()).c_str());
    }
    // The engine is stopped before screen is freed, and screen is set to null afterwards.
    stopEngine();
    destroy_bitmap(screen);
    screen = nullptr;
    return exitOk;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        const Options o = parseArguments(argc, argv);
        // --help is checked only after the whole command line is parsed, so an unknown argument
        // still fails even with --help.
        if (o.help) {
            std::fputs(usage, stdout);
            return exitOk;
        }
        return run(o);
    } catch (const ArgumentError& e) {
        std::fprintf(stderr, "marbleflow-render: %s (see --help)\n", e.message.c_str());
        return exitBadArguments;
    } catch (const OutputError& e) {
        std::fprintf(stderr, "marbleflow-render: %s\n", e.message.c_str());
        return exitFailure;
    }
}
