// The render tool's field registry and its number parsing.
#include "tools/fields/fields.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

// A function-local static is built on first call, so the list exists even when a FieldGroup in
// another file is constructed first; a namespace-scope vector could still be unconstructed at that
// point, because initialisation order across files is unspecified.
std::vector<void (*)(FieldList&)>& groups()
{
    static std::vector<void (*)(FieldList&)> list;
    return list;
}

template <typename T>
EngineField boundedField(const char* name, T& field, T low, T high, bool (*parse)(const std::string&, T&))
{
    return {name, [&field] { return nlohmann::json(field); },
            [&field, low, high, parse](const std::string& text) {
                T value{};
                if (!parse(text, value) || value < low || value > high)
                    return false;
                field = value;
                return true;
            }};
}

}  // namespace

// Only records the function; nothing is described until allEngineFields runs.
FieldGroup::FieldGroup(void (*describe)(FieldList&))
{
    groups().push_back(describe);
}

// Each call runs every describe again and returns a fresh list. std::sort is not stable, so two
// fields sharing a name would come out in unspecified order.
FieldList allEngineFields()
{
    FieldList fields;
    for (auto describe : groups())
        describe(fields);
    std::sort(fields.begin(), fields.end(),
              [](const EngineField& a, const EngineField& b) { return a.name < b.name; });
    return fields;
}

bool parseInt(const std::string& text, int32_t& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    // strtoll skips leading blanks and takes a sign; the *end check refuses trailing text such as
    // "12x". errno catches overflow of long long, and the range test narrows to int32, so
    // "3000000000" is refused.
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || parsed < INT32_MIN || parsed > INT32_MAX)
        return false;
    value = static_cast<int32_t>(parsed);
    return true;
}

bool parseFloat(const std::string& text, float& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    // strtof also accepts "inf", "nan" and hex forms; isfinite refuses the first two, and errno
    // refuses overflow such as "1e39".
    const float parsed = std::strtof(text.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

EngineField intField(const char* name, std::atomic<int32_t>& field)
{
    return {name, [&field] { return nlohmann::json(field.load()); },
            [&field](const std::string& text) {
                int32_t value = 0;
                if (!parseInt(text, value))
                    return false;
                field.store(value);
                return true;
            }};
}

// Parsed as int32, so only 0..INT32_MAX is accepted, even though uint32 could hold larger values.
EngineField uintField(const char* name, uint32_t& field)
{
    return {name, [&field] { return nlohmann::json(field); },
            [&field](const std::string& text) {
                int32_t value = 0;
                if (!parseInt(text, value) || value < 0)
                    return false;
                field = static_cast<uint32_t>(value);
                return true;
            }};
}

EngineField intField(const char* name, int32_t& field, int32_t low, int32_t high)
{
    return boundedField(name, field, low, high, parseInt);
}

EngineField floatField(const char* name, float& field, float low, float high)
{
    return boundedField(name, field, low, high, parseFloat);
}

EngineField textField(const char* name, std::string& field)
{
    return {name, [&field] { return nlohmann::json(field); },
            [&field](const std::string& text) {
                // Any text is accepted, including an empty one.
                field = text;
                return true;
            }};
}

EngineField readOnlyField(const char* name, std::function<nlohmann::json()> read)
{
    // The null write is what marks the field as read-only.
    return {name, std::move(read), nullptr};
}
