/*
 * Tears the view into a grid of jittered cells and marks them one block at a time in the stencil.
 * lua_init reads shape, flip, pause_flag and direction, builds the grid and the block order, and
 * starts the wipe; update reveals one block per block_interval, then holds for hold_time and
 * finishes; render draws either the revealed blocks or the rest with colour and depth writes off.
 */
#include "render/trans_rip.h"

#include <GL/glew.h>

#include <algorithm>
#include <string>

#include "render/rstate.h"
#include "render/view_pixels.h"
#include "util/log.h"
#include "util/luahelp.h"
#include "util/object_seed.h"
#include "util/to_int.h"

void trans_rip::lua_init(lua_State* L) {
    rn.seed(static_cast<unsigned long>(draw_object_seed()));
    // A missing shape reads as the empty word, so it is reported too before falling back to
    // horizontal.
    const std::string shape = luahelp_table_getstring(L, "shape", "");
    const bool flip = luahelp_table_getboolean(L, "flip", false);
    pause_flag = luahelp_table_getboolean(L, "pause_flag", false);
    if (shape == "vertical") {
        init_vertical();
    } else {
        if (shape != "horizontal")
            log_report('!', "trans_rip init warning: unknown shape ``", shape,
                       "'', initing to horizontal");
        init_horizontal();
    }
    if (flip) std::reverse(blocks.begin(), blocks.end());
    // A direction converting to nonzero makes render draw the revealed blocks; 0 makes it draw the
    // unrevealed rest.
    wipe(to_int_clamped(luahelp_table_getnumber(L, "direction", 0)) != 0);
}

void trans_rip::init_corners(int new_columns, int new_rows) {
    columns = new_columns;
    rows = new_rows;
    corner_shifts.clear();
    // Row-major grid of (columns + 1) x (rows + 1) shifts, 35 for 4 x 6; border points never shift
    // across the border, so the grid still spans the view.
    for (int j = 0; j <= rows; ++j) {
        for (int i = 0; i <= columns; ++i) {
            vecco<double, 2> shift(0, 0);
            // The x draw comes first for each point.
            if (i > 0 && i < columns) shift[0] = (2 * rn.get() - 1) * jitter_pixels;
            if (j > 0 && j < rows) shift[1] = (2 * rn.get() - 1) * jitter_pixels;
            corner_shifts.push_back(shift);
        }
    }
}

std::vector<vecco<double, 3>> trans_rip::corners(int w, int h) const {
    std::vector<vecco<double, 3>> points;
    if (columns <= 0 || rows <= 0) return points;
    // Integer cell sizes, with the last column and row pinned to w and h to absorb the remainder:
    // w = 1030 over 4 columns gives x = 0, 257, 514, 771, 1030.
    const int cw = w / columns;
    const int ch = h / rows;
    points.reserve(corner_shifts.size());
    for (int j = 0; j <= rows; ++j) {
        for (int i = 0; i <= columns; ++i) {
            const vecco<double, 2>& shift = corner_shifts[j * (columns + 1) + i];
            const double x = i == columns ? w : i * cw;
            const double y = j == rows ? h : j * ch;
            points.emplace_back(x + shift[0], y + shift[1], -0.5);
        }
    }
    return points;
}

void trans_rip::add_block(int column, int row) {
    // Corner indices in the row-major grid: column 1, row 2 of a 4-column grid gives 11, 12, 17,
    // 16.
    const int w = columns + 1;
    blocks.push_back({row * w + column, row * w + column + 1, (row + 1) * w + column + 1,
                      (row + 1) * w + column});
}

void trans_rip::init_horizontal() {
    blocks.clear();
    init_corners(4, 6);
    // Snakes column by column: even columns run from row 5 down to row 0, odd ones back up, 24
    // blocks in all.
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 6; ++k) add_block(c, c % 2 == 0 ? 5 - k : k);
}

void trans_rip::init_vertical() {
    blocks.clear();
    init_corners(8, 3);
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 8; ++k) add_block(r % 2 == 0 ? 7 - k : k, r);
}

void trans_rip::init_hvwipe(bool by_columns) {
    const int outer = by_columns ? columns : rows;
    const int inner = by_columns ? rows : columns;
    for (int a = 0; a < outer; ++a) {
        for (int k = 0; k < inner; ++k) {
            const int b = a % 2 == 0 ? k : inner - 1 - k;
            if (by_columns)
                add_block(a, b);
            else
                add_block(b, a);
        }
    }
}

void trans_rip::wipe(bool new_direction) {
    direction = new_direction;
    revealed = 0;
    // The timer starts full, so the first block shows one block_interval after the wipe begins.
    block_timer = block_interval;
    state = revealing;
}

void trans_rip::update(double dt) {
    const int count = static_cast<int>(blocks.size());
    if (state == revealing && revealed < count) {
        block_timer -= dt;
        // At most one block per update, however long the update.
        if (block_timer <= 0) {
            block_timer += block_interval;
            ++revealed;
        }
    } else if (state == revealing) {
        // The update after the last block turns to holding and already takes its own dt off the
        // hold below.
        state = holding;
        hold_timer = hold_time;
    }
    if (state == holding) {
        hold_timer -= dt;
        if (hold_timer <= 0) state = finished;
    }
}

void trans_rip::render(rstate& rs) {
    const int w = rs.viewport[2];
    const int h = rs.viewport[3];
    if (w <= 0 || h <= 0) return;
    const std::vector<vecco<double, 3>> points = corners(w, h);
    const int count = static_cast<int>(blocks.size());
    // With 24 blocks and 5 revealed, direction true draws blocks 0 to 4 and false draws 5 to 23.
    const int reached = std::clamp(revealed, 0, count);
    push_view_pixels(w, h);
    glDisable(GL_LIGHTING);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glEnable(GL_STENCIL_TEST);
    // Only the stencil changes: every covered fragment gets the reference 0 under mask 1.
    glStencilFunc(GL_ALWAYS, 0, 1);
    glStencilOp(GL_REPLACE, GL_REPLACE, GL_REPLACE);
    glDepthMask(GL_FALSE);
    glDisable(GL_DEPTH_TEST);
    glColor4f(0, 0, 0, 1);
    // A block that the jitter turned over on a small view must still cover its cells.
    glDisable(GL_CULL_FACE);
    glBegin(GL_QUADS);
    for (int k = direction ? 0 : reached; k < (direction ? reached : count); ++k) {
        const block& b = blocks[k];
        for (int corner : {b.bottom_left, b.bottom_right, b.top_right, b.top_left})
            glVertex3d(points[corner][0], points[corner][1], points[corner][2]);
    }
    glEnd();
    // These states are set to fixed values, not back to the ones found on entry.
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_STENCIL_TEST);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glEnable(GL_LIGHTING);
    glColor4f(1, 1, 1, 1);
    pop_view_pixels();
}
