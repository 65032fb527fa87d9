// The lines a playback writes for the slot calls of a shut-down, for the tests that check which
// of them were read from the recording and which met its end. Header only.
#pragma once

#include <string>
#include <vector>

// One slot call: "save", "load" or "del", and the slot it names (counted from 0), which is the
// slot the recording holds for it too.
struct playback_slot_call {
    std::string operation;
    int slot;
};

// The playback's line for each call in order: as read from the recording for the first
// `recorded` calls, "the playback has ended" for the rest.
inline std::vector<std::string> playback_slot_lines(const std::vector<playback_slot_call>& calls,
                                                    int recorded) {
    struct wording {
        const char* operation;
        const char* read;
        const char* not_done;
    };
    static const wording wordings[] = {{"save", "saving", "is not saved"},
                                       {"load", "loading", "is not loaded"},
                                       {"del", "deleted", "is not deleted"}};
    std::vector<std::string> lines;
    for (const playback_slot_call& call : calls) {
        const wording* words = nullptr;
        for (const wording& each : wordings)
            if (call.operation == each.operation) words = &each;
        if (!words) continue;
        const std::string head = "- playcontroller playback " + call.operation + " saveslot: ";
        const std::string slot = std::to_string(call.slot);
        lines.push_back(static_cast<int>(lines.size()) < recorded
                            ? head + words->read + " " + slot + " vs " + slot
                            : head + "the playback has ended, saveslot " + slot + " " +
                                  words->not_done);
    }
    return lines;
}

// The lines of a playback's log that its slot calls wrote, in order.
inline std::vector<std::string> playback_slot_lines_of(const std::vector<std::string>& log) {
    std::vector<std::string> lines;
    for (const std::string& line : log)
        if (line.rfind("- playcontroller playback ", 0) == 0 &&
            line.find(" saveslot: ") != std::string::npos)
            lines.push_back(line);
    return lines;
}
