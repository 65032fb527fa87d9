/*
 * Keeps one process-wide transaction and a nesting depth: every scope raises the depth, and only
 * the scope that brings it back to zero commits or discards.
 */
#include "util/save_scope.h"

#include <exception>

#include "util/save_transaction.h"

namespace {

int depth = 0;

save_transaction& the_open_save() {
    static save_transaction open;
    return open;
}

}  // namespace

save_scope::save_scope() : exceptions_at_start(std::uncaught_exceptions()) {
    ++depth;
}

save_scope::~save_scope() {
    if (--depth > 0) return;
    // More uncaught exceptions than at construction means this scope is ending by unwinding.
    if (std::uncaught_exceptions() > exceptions_at_start)
        the_open_save().discard();
    else
        the_open_save().commit();
}

save_transaction* open_save() {
    return depth > 0 ? &the_open_save() : nullptr;
}

bool commit_open_save() {
    return depth == 0 || the_open_save().commit();
}

void settle_before_load(const std::string& path) {
    if (depth > 0 && the_open_save().holds(path)) commit_open_save();
}
