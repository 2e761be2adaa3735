// The include ladder: every source file stands on a floor and includes only from
// its own floor or below, no two files or folders need each other, and OS,
// X11 and GTK headers stay in the folders that own them.
#include "tests/support/engine_fixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// From the ground up. A path takes the floor of its longest matching prefix.
const std::vector<std::pair<std::string, int>> floors = {
    {"platform/", 0},                                                      // the OS layer
    {"state/", 1},                                                         // the shared state
    {"vector/", 2},                                                        // vector code for every processor
    {"palettes/", 2}, {"decoders/", 2}, {"shapes/primitives", 2},          // what the painters draw with
    {"effects/", 3},  {"shapes/", 3},   {"views/", 3},                     // the painters
    {"looks/", 4},                                                         // presets and pictures
    {"engine/", 5},                                                        // start-up, frame, pass, run
    {"shell/", 6},    {"tools/", 6},                                       // the programs
};

// Returns the floor of the longest entry in `floors` that starts the path, or -1 when none does.
// For example, "shapes/primitives.h" matches both "shapes/" (7 characters, floor 3) and
// "shapes/primitives" (17 characters, floor 2); the longer one wins, so the result is 2.
int floorOf(const std::string& path)
{
    int floor = -1;
    size_t longest = 0;
    for (const auto& [prefix, f] : floors)
        if (path.compare(0, prefix.size(), prefix) == 0 && prefix.size() > longest) {
            floor = f;
            longest = prefix.size();
        }
    return floor;
}

// The unit whose cycles count: a folder, or a file of its own floor within one.
std::string unitOf(const std::string& path)
{
    // The primitives form their own unit, so an include between them and the rest of shapes/
    // becomes an edge between two units. Without this, both would fall in the one unit "shapes"
    // and a cycle between them would go unseen.
    if (path.compare(0, 17, "shapes/primitives") == 0)
        return "shapes/primitives";
    // For a path with no slash, find() returns npos and substr() returns the whole path as its
    // unit.
    return path.substr(0, path.find('/'));
}

// Cuts at the last dot, so "looks/a.h" and "looks/a.cpp" are both the module "looks/a", and a file
// that includes its own header makes no edge. A path with no dot comes back whole.
std::string moduleOf(const std::string& path)
{
    return path.substr(0, path.rfind('.'));
}

struct Include {
    std::string file;    // relative to the root
    std::string target;  // as written between the quotes or angle brackets
    bool system;         // <...>
};

// Walks only the folders named by the entries that end in a slash. "shapes/primitives" is skipped
// because its files are already reached through "shapes/". Folders missing under `root` are also
// skipped, which lets a test tree hold just the folders it needs.
std::vector<Include> includesUnder(const std::string& root)
{
    // Group 1 is the opening bracket and group 2 the name. Leading spaces and spaces around '#'
    // are accepted, so an indented "  #include" is still caught, as the "upward" case needs.
    static const std::regex directive(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    std::vector<Include> found;
    for (const auto& [prefix, floor] : floors) {
        const fs::path folder = fs::path(root) / prefix.substr(0, prefix.find('/'));
        if (prefix.back() != '/' || !fs::is_directory(folder))
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp"))
                continue;
            // generic_string() gives forward slashes, which the slash-ending prefixes in `floors`
            // compare against.
            const std::string file = fs::relative(entry.path(), root).generic_string();
            std::ifstream in(entry.path());
            std::string line;
            std::smatch m;
            // Every matching line counts, including directives inside preprocessor conditionals.
            while (std::getline(in, line))
                if (std::regex_search(line, m, directive))
                    found.push_back({file, m[2].str(), m[1].str() == "<"});
        }
    }
    return found;
}

// Names of the nodes on a cycle of `edges`, or empty.
std::vector<std::string> findCycle(const std::map<std::string, std::set<std::string>>& edges)
{
    // A missing key reads as 0, meaning not yet visited, so any node first seen as a target starts
    // unvisited.
    std::map<std::string, int> state;  // 1 on the path, 2 done
    std::vector<std::string> path;
    std::function<bool(const std::string&)> visit = [&](const std::string& node) {
        state[node] = 1;
        path.push_back(node);
        const auto out = edges.find(node);
        if (out != edges.end())
            for (const std::string& next : out->second) {
                // Reaching a node still on the path closes a cycle. Everything before that node is
                // cut and the node is appended again, so the list starts and ends on it. For
                // example, the path effects, views with an edge views→effects gives "effects views
                // effects".
                if (state[next] == 1) {
                    path.erase(path.begin(), std::find(path.begin(), path.end(), next));
                    path.push_back(next);
                    return true;
                }
                // Finished nodes (state 2) are not entered again: nothing reachable from them led
                // back to the path.
                if (state[next] == 0 && visit(next))
                    return true;
            }
        state[node] = 2;
        path.pop_back();
        return false;
    };
    // Starts from each key in map order, so parts of the graph not reached from the first key are
    // still searched. Only the first cycle found is returned.
    for (const auto& [node, targets] : edges)
        if (state[node] == 0 && visit(node))
            return path;
    return {};
}

bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// OS, X11 and Wayland headers belong to platform/, GTK's to shell/ (which may
// name an X window through gdk/gdkx.h), Highway's (target-specific code) to
// vector/.
std::string misplacedSystemHeader(const Include& inc)
{
    // These match as prefixes of the target, so "sys/" covers any header under sys/ and "wayland-"
    // covers wayland-client.h.
    static const char* const osHeaders[] = {"X11/",     "sys/",      "unistd.h", "fcntl.h", "signal.h",
                                            "syslog.h", "pthread.h", "dlfcn.h",  "poll.h",  "wayland-"};
    if (!startsWith(inc.file, "platform/"))
        for (const char* os : osHeaders)
            if (startsWith(inc.target, os))
                return "an OS header outside platform/";
    // The OS check runs first, so an X11 header in shell/ is reported as an OS header, not allowed
    // as a GTK one.
    if ((startsWith(inc.target, "gtk/") || startsWith(inc.target, "gdk/")) && !startsWith(inc.file, "shell/"))
        return "a GTK header outside shell/";
    if (startsWith(inc.target, "hwy/") && !startsWith(inc.file, "vector/"))
        return "a Highway header outside vector/";
    // An empty string means the include is allowed where it is.
    return "";
}

std::vector<std::string> ladderViolations(const std::string& root)
{
    std::vector<std::string> faults;
    std::map<std::string, std::set<std::string>> units, modules;
    for (const Include& inc : includesUnder(root)) {
        // System headers are checked only for placement; they take no part in floors or cycles.
        if (inc.system) {
            const std::string why = misplacedSystemHeader(inc);
            if (!why.empty())
                faults.push_back(inc.file + " includes <" + inc.target + ">: " + why);
            continue;
        }
        // The target is read as written, as a path from the root. `from` is never -1, because
        // every scanned file lies under a folder listed in `floors`.
        const int from = floorOf(inc.file), to = floorOf(inc.target);
        if (to < 0)
            continue;  // generated or third-party
        // Equal floors pass, so a folder may include from its own floor; only a higher target is a
        // fault.
        if (to > from)
            faults.push_back(inc.file + " (floor " + std::to_string(from) + ") includes " + inc.target +
                             " (floor " + std::to_string(to) + ")");
        // Module edges catch files in a circle inside one folder, which the unit graph cannot see
        // because both ends share a unit.
        if (moduleOf(inc.file) != moduleOf(inc.target))
            modules[moduleOf(inc.file)].insert(moduleOf(inc.target));
        if (unitOf(inc.file) != unitOf(inc.target))
            units[unitOf(inc.file)].insert(unitOf(inc.target));
    }
    // Units are checked before modules, and at most one cycle is reported for each graph.
    for (const auto* graph : {&units, &modules}) {
        const std::vector<std::string> cycle = findCycle(*graph);
        if (cycle.empty())
            continue;
        std::string text = "these need each other:";
        for (const std::string& node : cycle)
            text += " " + node;
        faults.push_back(text);
    }
    return faults;
}

// Each line ends with a newline, and an empty list gives "", which the fault-free case below
// compares against.
std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

TEST(IncludeLadder, TheSourcesKeepToIt)
{
    // Scans the tree one level above TEST_SOURCE_DIR and prints every fault when any are found.
    const std::vector<std::string> faults = ladderViolations(TEST_SOURCE_DIR "/..");
    EXPECT_TRUE(faults.empty()) << joined(faults);
}

TEST(IncludeLadder, ItCatchesEachKindOfFault)
{
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> files;  // path, content
        const char* fault;                                       // a piece of the message, or "" for none
    };
    // Each case is a small tree of files; `fault` must appear somewhere in the joined messages.
    const Case cases[] = {
        {"downward", {{"engine/a.cpp", "#include \"looks/b.h\"\n#include \"state/c.h\""}}, ""},
        {"upward", {{"views/a.cpp", "  #include \"engine/b.h\""}}, "(floor 3) includes engine/b.h (floor 5)"},
        {"same floor, both ways",
         {{"effects/a.cpp", "#include \"views/b.h\""}, {"views/c.cpp", "#include \"effects/d.h\""}},
         "need each other: effects views effects"},
        {"files in a circle",
         {{"looks/a.cpp", "#include \"looks/b.h\""}, {"looks/b.cpp", "#include \"looks/a.h\""}},
         "need each other: looks/a looks/b looks/a"},
        {"primitives below the shapes",
         {{"palettes/a.cpp", "#include \"shapes/primitives.h\""}}, ""},
        {"palettes above the shapes", {{"palettes/a.cpp", "#include \"shapes/shapes.h\""}}, "includes shapes/shapes.h"},
        {"X11 outside the platform", {{"engine/a.cpp", "#include <X11/Xlib.h>"}}, "an OS header outside platform/"},
        {"X11 in the platform", {{"platform/a.cpp", "#include <X11/Xlib.h>"}}, ""},
        {"Wayland outside the platform", {{"engine/a.cpp", "#include <wayland-client.h>"}},
         "an OS header outside platform/"},
        {"Wayland in the platform", {{"platform/a.cpp", "#include <wayland-client.h>"}}, ""},
        {"GTK outside the shell", {{"tools/a.cpp", "#include <gtk/gtk.h>"}}, "a GTK header outside shell/"},
        {"GTK and gdkx in the shell", {{"shell/a.cpp", "#include <gtk/gtk.h>\n#include <gdk/gdkx.h>"}}, ""},
        {"Highway outside the vector code", {{"engine/a.cpp", "#include <hwy/highway.h>"}},
         "a Highway header outside vector/"},
        {"Highway in the vector code", {{"vector/a.cpp", "#include <hwy/highway.h>"}}, ""},
        {"vector code above the painters", {{"vector/a.cpp", "#include \"views/b.h\""}},
         "(floor 2) includes views/b.h (floor 3)"},
    };
    for (const Case& c : cases) {
        // A fresh TempDir for each case keeps one case's files out of the next.
        TempDir root;
        for (const auto& [path, content] : c.files) {
            // Parent folders are made first, because the ofstream below does not create them.
            fs::create_directories(fs::path(root.file(path)).parent_path());
            std::ofstream(root.file(path)) << content << "\n";
        }
        const std::string faults = joined(ladderViolations(root.path()));
        // A non-empty `fault` needs that text to appear in the messages; an empty one needs no
        // faults at all.
        if (*c.fault)
            EXPECT_NE(faults.find(c.fault), std::string::npos) << c.name << ":\n" << faults;
        else
            EXPECT_EQ(faults, "") << c.name;
    }
}

}  // namespace
