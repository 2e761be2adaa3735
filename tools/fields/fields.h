// The engine fields the render tool can report (--state) and set (--set), by
// their names. Each subsystem lists its own fields in a file of this folder,
// which registers itself at start-up.
#pragma once

#include <nlohmann/json.hpp>

#include <atomic>
#include <cfloat>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct EngineField {
    std::string name;
    std::function<nlohmann::json()> read;
    // Parses and stores a value; false when the text does not parse. Empty for read-only fields.
    std::function<bool(const std::string&)> write;
    // Run once after all assignments when this field was set (e.g. rebuilding the palette).
    void (*afterSet)() = nullptr;
};

using FieldList = std::vector<EngineField>;

// Registers a subsystem's field list; construct one static instance per file.
struct FieldGroup {
    explicit FieldGroup(void (*describe)(FieldList&));
};

// Every registered field, sorted by name.
FieldList allEngineFields();

// Whole decimal numbers that fit the type, and finite decimal floats.
bool parseInt(const std::string& text, int32_t& value);
bool parseFloat(const std::string& text, float& value);

// Fields that accept values within low..high (inclusive); by default any the type holds.
EngineField intField(const char* name, int32_t& field, int32_t low = INT32_MIN, int32_t high = INT32_MAX);
EngineField floatField(const char* name, float& field, float low = -FLT_MAX, float high = FLT_MAX);
EngineField intField(const char* name, std::atomic<int32_t>& field);
EngineField uintField(const char* name, uint32_t& field);
EngineField textField(const char* name, std::string& field);
// A field shown but not set, such as a table.
EngineField readOnlyField(const char* name, std::function<nlohmann::json()> read);
