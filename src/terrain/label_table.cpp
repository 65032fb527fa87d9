/*
 * Keeps the labels in a vector that is seeded on first use. The first lookup of any kind puts the
 * air label, with the air kind, the empty name and the air flag set, at id 0. get_label_id appends
 * a new label after a linear search by kind and name finds no match.
 */
#include "terrain/label_table.h"

#include <vector>

#include "util/log.h"

namespace blocklabel {

namespace {

std::vector<label> labels;
bool init_flag = false;

void init_labels() {
    init_flag = true;
    labels.push_back(label{label_air, "", true});
}

void ensure_init() {
    if (!init_flag) init_labels();
}

bool in_table(int id) {
    return id >= 0 && size_t(id) < labels.size();
}

}  // namespace

int get_label_id(types kind, const std::string& name, bool air) {
    ensure_init();
    for (size_t id = 0; id < labels.size(); ++id)
        if (labels[id].kind == kind && labels[id].name == name) return int(id);
    labels.push_back(label{kind, name, air});
    return int(labels.size() - 1);
}

bool is_label_air(int id) {
    ensure_init();
    if (!in_table(id)) {
        log_report('*', "blocklabel is label air fatal: unknown label ID ", id, " passed in");
        return false;
    }
    return labels[id].air_flag;
}

label get_label(int id) {
    ensure_init();
    if (!in_table(id)) return label{};
    return labels[id];
}

void clear_labels() {
    // With the flag reset, the next lookup seeds air at id 0 again.
    labels.clear();
    init_flag = false;
}

}  // namespace blocklabel
