#include "world/sprite_prefetch.h"

#include <algorithm>

#include "util/prefetch.h"

namespace {

// How many sprites ahead of the walk each round starts: far enough that a load from memory
// ends before the next round follows its pointer, near enough that the lines loaded are
// still held when the walk reaches them.
// A sprite without a mover updates in a few tens of nanoseconds, a memory load takes
// hundreds on a loaded machine.
constexpr std::size_t block_lead = 48;
constexpr std::size_t sprite_lead = 40;
constexpr std::size_t handles_lead = 32;
constexpr std::size_t parts_lead = 24;
// The mover's own rounds, one pointer level each.
constexpr std::size_t mover_leads[] = {18, 14, 10, 6, 3};

// A release of handles writes each one's shared block.
constexpr std::size_t handle_block_lead = 32;

}  // namespace

void prefetch_sprites_ahead(const std::vector<ref<sprite>>& list, std::size_t i, std::size_t end) {
    const std::size_t count = std::min(end, list.size());
    if (i + block_lead < count) prefetch_object(list[i + block_lead].control_block);
    if (i + sprite_lead < count) list[i + sprite_lead]->prefetch_own();
    if (i + handles_lead < count) list[i + handles_lead]->prefetch_handles();
    if (i + parts_lead < count) list[i + parts_lead]->prefetch_parts();
    for (int round = 0; round < int(std::size(mover_leads)); ++round)
        if (i + mover_leads[round] < count) list[i + mover_leads[round]]->prefetch_mover(round);
}

void release_sprites(std::vector<ref<sprite>>& held) {
    for (std::size_t i = 0; i < held.size(); ++i) {
        if (i + handle_block_lead < held.size())
            prefetch_object_for_write(held[i + handle_block_lead].control_block);
        held[i].clear();
    }
    held.clear();
}
