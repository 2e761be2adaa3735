// Whether a window can be seen, from what the X server says of it and of the
// monitors' power. Plain data, so the rule can be tested without an X server
// (the screen's power saving cannot be driven on one made for tests).
#pragma once

// How much of a mapped window others cover, numbered as the X protocol's
// VisibilityNotify states.
enum class Coverage { none = 0, partial = 1, full = 2 };

// The monitors' power levels, numbered as the DPMS extension numbers them.
enum class MonitorPower { on = 0, standby = 1, suspend = 2, off = 3 };

struct Sight {
    bool mapped = true;                // the window is mapped (MapNotify, UnmapNotify)
    Coverage coverage = Coverage::none;  // the last VisibilityNotify since it was mapped
    bool powerAnswered = false;        // the server has DPMS and answered the last question
    bool powerSaving = false;          // DPMS is enabled
    MonitorPower power = MonitorPower::on;
};

// Whether anything drawn now could be seen: mapped, not wholly covered, and
// the monitors not put to sleep (standby, suspend and off all leave the
// screen dark). Power the server did not answer for counts as on. Pure.
bool canSee(const Sight& sight);

