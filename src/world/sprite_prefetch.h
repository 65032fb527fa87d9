// Walks over tens of thousands of sprites whose objects lie far apart on the heap: each
// sprite's handle block, sprite, particle, mover and the mover's own parts would each wait for
// memory in turn. These start loading them some sprites ahead, one pointer level per round
// (the farther ahead, the nearer the list), so that the waits overlap. Hints only: what the
// walk reads and does is the same, and a handle met empty or replaced is merely not loaded.
#pragma once

#include <cstddef>
#include <vector>

#include "util/ref.h"
#include "world/sprite.h"

// For a walk now at position i of list that stops before position end (at most its size).
void prefetch_sprites_ahead(const std::vector<ref<sprite>>& list, std::size_t i, std::size_t end);

// Lets go of the handles in order, first to last, and empties the list (its capacity is kept).
void release_sprites(std::vector<ref<sprite>>& held);
