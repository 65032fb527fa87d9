/*
 * Tests how a context routes mouse motion, button and key events to elements, and how SDL events
 * become UI events. A probe element records the type of every event offered to it. It consumes
 * events only when its script table or a test asks it to. The fixture hangs a draggable 100 x 100
 * "back" at the desktop's upper left and a 20 x 20 "front" on back's own upper left, so front
 * covers back's corner. Script drag and drop callbacks append to the global string calls, so tests
 * can check both the engine's state and what the script was told.
 */
#include "nisk/event.h"
#include "ui_fixture.h"
#include "render/screen_geometry.h"

namespace {

// Records what the context offers it and consumes what the script asks it to.
class element_probe : public nisk::element {
  public:
    // Reads the consume flag from the table on top of the stack and pops it, so the stack is as it
    // was; a missing field reads as false.
    void lua_init(lua_State* L) override {
        lua_getfield(L, -1, "consume");
        consume = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
    }
    // Mouse-entered is never consumed, even with consume set, so it cannot stop other elements
    // from seeing it.
    bool notice(const nisk::event& e) override {
        seen.push_back(e.type);
        return consume && e.type != nisk::event_mouse_entered;
    }
    void control(const std::map<std::string, std::string>& m) override { last_control = m; }
    int count(int type) const {
        return static_cast<int>(std::count(seen.begin(), seen.end(), type));
    }
    bool consume = false;
    std::vector<int> seen;
    std::map<std::string, std::string> last_control;
};

element_probe& probe(ui_harness& ui, const std::string& name) {
    return dynamic_cast<element_probe&>(*ui.find(name));
}

class input_test : public ui_test {
  protected:
    // A draggable 100 x 100 probe at the desktop's corner, a 20 x 20 one in front of it.
    void SetUp() override {
        ui_test::SetUp();
        ui->add_made(ref<nisk::element>(new element_probe), "back", 100, 100, "{draggable = true}");
        ui->add_made(ref<nisk::element>(new element_probe), "front", 20, 20, "{}");
        // Back hangs on the desktop and front on back, both at the upper left with no flags, so
        // front spans 0 to 20 on both axes inside back.
        ui->run("test_dt.hang_desktop(ui.a_ul, ui.f_none, 'back')");
        ui->run("test_dt.front.hang(ui.a_ul, ui.f_none, 'back')");
        // The callbacks only log into calls; they run when an update processes the queue, not when
        // the event arrives.
        ui->run(
            "calls = '' function test_dt.back.drag() calls = calls .. 'drag,' end "
            "function test_dt.back.drop() calls = calls .. 'drop,' end");
        ui->update();
    }
};

// Edges are strict: back, 100 wide, is hovered only for 1..99, so 0 and 100 miss it; front, 20
// wide, misses at 20.
TEST_F(input_test, mouse_over_follows_motion_with_strict_edges) {
    const struct {
        int x, y;
        bool back, front;
    } cases[] = {
        {150, 150, false, false}, {0, 50, false, false}, {1, 50, true, false},
        {10, 10, true, true},     {20, 10, true, false}, {99, 99, true, false},
        {100, 50, false, false},
    };
    for (const auto& c : cases) {
        ui->move(c.x, c.y);
        EXPECT_EQ(ui->find("back")->mouseover, c.back) << c.x << "," << c.y;
        EXPECT_EQ(ui->find("front")->mouseover, c.front) << c.x << "," << c.y;
        EXPECT_EQ(ui->ctx->mousepos, v3(c.x, c.y, 0));
    }
    // The script query after update sees the last motion, (100, 50), which is outside back.
    ui->update();
    EXPECT_EQ(ui->text("ui.is_mouseover('test_dt', 'back')"), "false");
}

// Staying still across two updates counts one entry, and leaving and coming back counts a second.
// Front never gets the event because (50, 50) lies outside it.
TEST_F(input_test, mouse_entered_once_per_entry) {
    ui->move(50, 50);
    ui->update();
    ui->update();
    ui->move(150, 150);
    ui->update();
    ui->move(50, 50);
    ui->update();
    EXPECT_EQ(probe(*ui, "back").count(nisk::event_mouse_entered), 2);
    EXPECT_EQ(probe(*ui, "front").count(nisk::event_mouse_entered), 0);
}

// Setting back inactive also marks its child front. Motion then sets no hover flag and a key press
// is neither taken nor delivered. The following update still recomputes front's hover flag.
TEST_F(input_test, inactive_elements_keep_their_flag_and_see_no_events) {
    ui->find("back")->set_inactive(true);
    EXPECT_TRUE(ui->find("front")->inactive);
    ui->move(10, 10);
    EXPECT_FALSE(ui->find("front")->mouseover);
    EXPECT_FALSE(ui->offer(sdl_key(true, SDLK_a)));
    EXPECT_EQ(probe(*ui, "front").seen.size(), 0u);
    ui->update();
    EXPECT_TRUE(ui->find("front")->mouseover);
    ui->find("back")->set_inactive(false);
    EXPECT_FALSE(ui->find("front")->inactive);
    // Clearing the parent clears a child that was set inactive on its own too.
    ui->find("front")->set_inactive(true);
    ui->find("back")->set_inactive(false);
    EXPECT_FALSE(ui->find("front")->inactive);
}

// The press arms a drag without being consumed. (53, 54) is exactly 5 units from (50, 50) (a 3-4-5
// triangle), which is not past the threshold. At (53, 55), sqrt(34) ≈ 5.83 starts the drag. Back
// moves by the offset and front follows one z step in front. Keys go to no element during the
// drag. The release is consumed and puts back at its hung place.
TEST_F(input_test, drag_starts_past_the_threshold_and_drops_back) {
    ui->move(50, 50);
    EXPECT_FALSE(ui->offer(sdl_button(true)));
    EXPECT_TRUE(ui->ctx->drag_pending);
    ui->move(53, 54);  // exactly 5 units away
    EXPECT_TRUE(ui->ctx->drag_pending);
    EXPECT_FALSE(ui->ctx->drag_flag);
    EXPECT_FALSE(ui->move(53, 55));
    EXPECT_TRUE(ui->ctx->drag_flag);
    ui->update();
    EXPECT_EQ(ui->text("calls"), "drag,");
    EXPECT_EQ(ui->find("back")->pos, v3(3, 5, -1));
    EXPECT_EQ(ui->find("front")->pos, v3(3, 5, -2));
    ui->run("p = test_dt.get_properties()");
    EXPECT_EQ(ui->text("p.drag_element .. p.drag_offset_x .. ',' .. p.drag_offset_y"), "back3,5");
    const std::size_t seen = probe(*ui, "back").seen.size();
    EXPECT_FALSE(ui->offer(sdl_key(true, SDLK_a)));
    EXPECT_EQ(probe(*ui, "back").seen.size(), seen);
    EXPECT_TRUE(ui->offer(sdl_button(false)));
    EXPECT_FALSE(ui->ctx->drag_flag);
    EXPECT_EQ(ui->find("back")->pos, v3(0, 0, -1));
    ui->update();
    EXPECT_EQ(ui->text("calls"), "drag,drop,");
}

// A move of (2, 2), about 2.83 units, stays under the threshold, so the release clears the pending
// drag, is not consumed and arrives at back as a button-up, with no drag callback.
TEST_F(input_test, release_before_the_threshold_disarms_and_reaches_the_elements) {
    ui->move(50, 50);
    ui->offer(sdl_button(true));
    ui->move(52, 52);
    EXPECT_FALSE(ui->offer(sdl_button(false)));
    EXPECT_FALSE(ui->ctx->drag_pending);
    EXPECT_EQ(probe(*ui, "back").count(nisk::event_button_up), 1);
    ui->update();
    EXPECT_EQ(ui->text("calls"), "");
}

// Front consumes the press, so neither is the drag armed nor does back, under it, see the event.
TEST_F(input_test, consumed_press_arms_no_drag) {
    probe(*ui, "front").consume = true;
    ui->find("front")->draggable = true;
    ui->move(10, 10);
    EXPECT_TRUE(ui->offer(sdl_button(true)));
    EXPECT_FALSE(ui->ctx->drag_pending);
    EXPECT_EQ(probe(*ui, "back").seen.size(), 0u);
}

// Deleting the dragged element mid-drag makes the release unconsumed, clears the drag and queues
// no drop callback.
TEST_F(input_test, deleted_drag_element_ends_the_drag_silently) {
    ui->move(50, 50);
    ui->offer(sdl_button(true));
    ui->move(70, 70);
    ui->update();
    ui->run("test_dt.back.del()");
    ui->update();
    EXPECT_FALSE(ui->offer(sdl_button(false)));
    EXPECT_FALSE(ui->ctx->drag_flag);
    ui->update();
    EXPECT_EQ(ui->text("calls"), "drag,");
}

// Controls wait in the queue until update. Values reach the element as strings, so the number is
// compared through atof rather than by its exact text.
TEST_F(input_test, control_tables_reach_the_element_as_text) {
    ui->run("ui.control('test_dt', 'back', {alpha = 0.5, word = 'x'})");
    ui->run("test_dt.control(test_dt.front_ref, {})");
    EXPECT_TRUE(probe(*ui, "back").last_control.empty());
    ui->update();
    const auto& m = probe(*ui, "back").last_control;
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(std::atof(m.at("alpha").c_str()), 0.5);
    EXPECT_EQ(m.at("word"), "x");
}

// A callback passes its string as the only argument, or none at all. Calling a function that does
// not exist leaves nothing on the Lua stack.
TEST_F(input_test, callbacks_take_one_string_or_nothing_and_keep_the_stack) {
    ui->run("function test_dt.back.said(...) got = select('#', ...) .. tostring((...)) end");
    ui->find("back")->callback("said", "hello");
    EXPECT_EQ(ui->text("got"), "1hello");
    ui->find("back")->callback("said");
    EXPECT_EQ(ui->text("got"), "0nil");
    ui->find("back")->callback("missing");
    EXPECT_EQ(lua_gettop(ui->lua.get()), 0);
}

// With no elements, nothing is consumed, yet the mouse position is still recorded.
TEST_F(ui_test, empty_context_answers_false_and_tracks_the_mouse) {
    EXPECT_FALSE(ui->move(30, 40));
    EXPECT_FALSE(ui->offer(sdl_button(true)));
    EXPECT_EQ(ui->ctx->mousepos, v3(30, 40, 0));
}

// Keypad enter is reported as return and keeps its unicode value. The right button arrives as
// button 3. SDL_QUIT has no UI counterpart and becomes event_none.
TEST(ui_event, sdl_events_convert_to_ui_events) {
    SDL_Event kp = sdl_key(true, SDLK_KP_ENTER);
    kp.key.keysym.unicode = 13;
    nisk::event e;
    e.init(&kp);
    EXPECT_EQ(e.type, nisk::event_key_down);
    EXPECT_EQ(e.key, SDLK_RETURN);
    EXPECT_EQ(e.unicode, 13);
    nisk::event up;
    SDL_Event button = sdl_button(false, SDL_BUTTON_RIGHT);
    up.init(&button);
    EXPECT_EQ(up.type, nisk::event_button_up);
    EXPECT_EQ(up.button, 3);
    EXPECT_EQ(up.pos, v3(0, 0, 0));
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    nisk::event none;
    none.init(&quit);
    EXPECT_EQ(none.type, nisk::event_none);
}

TEST(ui_event, keypad_enter_releases_as_return_and_motions_are_relative_to_the_view) {
    nisk::event released;
    SDL_Event kp = sdl_key(false, SDLK_KP_ENTER);
    released.init(&kp);
    EXPECT_EQ(released.type, nisk::event_key_up);
    EXPECT_EQ(released.key, SDLK_RETURN);

    // A view letterboxed 80 units from the left and 10 from the top of a 960 x 620 window.
    process_values values;
    values.keep(screen);
    // Motion positions are the window's minus these offsets: (20, 5) gives (-60, -5), so points
    // left of or above the view come out negative.
    screen.offset_x = 80;
    screen.offset_y = 10;
    const struct {
        int x, y;
        double want_x, want_y;
    } rows[] = {{80, 10, 0, 0}, {20, 5, -60, -5}, {959, 619, 879, 609}, {0, 0, -80, -10}};
    for (const auto& r : rows) {
        SDL_Event motion = sdl_motion(r.x, r.y);
        nisk::event e;
        e.init(&motion);
        EXPECT_EQ(e.type, nisk::event_motion);
        EXPECT_EQ(e.pos, v3(r.want_x, r.want_y, 0)) << r.x << "," << r.y;
    }
}

}  // namespace
