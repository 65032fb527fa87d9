// The one process-wide table of surface labels: what a point of the ground is made of (a
// terrain, a grid's block type, a barrier sprite), as small ids that the surfaces store per
// cell. Filled on demand and never shrinking; ids follow the order of first asking and are
// never saved. Main thread only, no lock.
#pragma once

#include <cstdint>
#include <string>

namespace blocklabel {

enum types : std::int32_t {
    label_air = 0,
    label_terrain = 1,
    label_block = 2,
    label_sprite = 3,
};

struct label {
    types kind = label_air;
    std::string name;
    bool air_flag = false;  // a query that skips air looks below such a label
};

// The id of the label (kind, name); a new label keeps the air flag of its first asking.
int get_label_id(types kind, const std::string& name, bool air);
// False, after a report, for an id outside the table.
bool is_label_air(int id);
// A copy of label id; an id outside the table gives an air-kind label with the empty name
// that is not air, so that a query never walks through ground it cannot name.
label get_label(int id);
// Empties the table as at start-up, so that a test can start from label 0 again.
void clear_labels();

}  // namespace blocklabel
