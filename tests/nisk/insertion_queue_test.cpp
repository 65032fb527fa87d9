/*
 * Tests the context's insertion queue: script calls that add, delete, control and hang elements
 * are queued, then applied in order at the next update. Unknown names are reported only when the
 * queue is applied. Limits apply to the number of waiting changes, to keys and text per control,
 * and to total queued text. The engine-side calls refuse null elements and elements of another
 * context.
 */
#include "ui_fixture.h"

namespace {

TEST_F(ui_test, queue_processing_reports_missing_names) {
    ui->run("test_dt.add_element('a', 10, 10, {type = 'none'})");
    ui->run("test_dt.del_element('ghost')");
    ui->run("test_dt.control('ghost', {alpha = 1})");
    ui->run("test_dt.hang('a', 0, 0, 'ghost')");
    ui->run("test_dt.hang('ghost', 0, 0, 'a')");
    ui->run("test_dt.hang_desktop(0, 0, 'ghost')");
    // Clearing the log first leaves only what the update reports. The three lines must come in
    // this order.
    ui->take_log();
    ui->update();
    EXPECT_EQ(ui->take_log(),
              (std::vector<std::string>{
                  "! context process insertions fatal: unknown element ``ghost'', insertion 3",
                  "! context process insertions fatal: unknown parent element ``ghost''",
                  "! context process insertions fatal: unknown element ``ghost'', insertion 4"}));
}

// A context whose play mode is not current is never updated, so its queue must stop: a
// control counts one change and one more for each key.
TEST_F(ui_test, changes_waiting_for_an_update_are_bounded) {
    // 1,023 keys make each control count 1 + 1,023 = 1,024 changes.
    ui->run("keys = {} for i = 1, 1023 do keys['k' .. i] = i end");
    ui->take_log();
    // 64 controls of 1 + 1023 changes fill the queue exactly.
    ui->run("for i = 1, 64 do test_dt.control('a', keys) end");
    EXPECT_EQ(ui->take_log(), std::vector<std::string>{});
    // Even an empty control counts one change, which would exceed 65,536, so it is dropped.
    ui->run("test_dt.control('a', {})");
    EXPECT_EQ(ui->take_log(),
              std::vector<std::string>{"* context queue fatal: 65536 changes already wait in "
                                       "``test_dt'', dropping this one"});
    // A hang is dropped the same way, so only the 64 controls wait.
    ui->run("test_dt.hang_desktop(0, 0, 'a')");
    EXPECT_EQ(ui->ctx->insertions.size(), 64u);
    // The update empties the queue, so a control of full size fits again.
    ui->update();
    ui->take_log();
    ui->run("test_dt.control('a', keys)");
    EXPECT_EQ(ui->take_log(), std::vector<std::string>{});
    EXPECT_EQ(ui->ctx->insertions.size(), 1u);
}

// One control carries at most 1,024 keys; a larger table is refused as it is read, not after
// all its keys are copied.
TEST_F(ui_test, a_control_of_more_than_1024_keys_is_refused) {
    // 1,024 keys is the largest accepted table. The update at the start of each round empties the
    // queue left by the previous round, so the size checked is 1 or 0.
    for (int keys : {1024, 1025, 100000}) {
        SCOPED_TRACE(keys);
        ui->update();
        ui->run("big = {} for i = 1, " + std::to_string(keys) + " do big['k' .. i] = i end");
        ui->take_log();
        ui->run("test_dt.control('a', big)");
        if (keys <= 1024) {
            EXPECT_EQ(ui->take_log(), std::vector<std::string>{});
            EXPECT_EQ(ui->ctx->insertions.size(), 1u);
        } else {
            EXPECT_EQ(ui->take_log(),
                      std::vector<std::string>{"* script control fatal: the control table for "
                                               "``a'' holds more than 1024 keys; dropping it"});
            EXPECT_TRUE(ui->ctx->insertions.empty());
        }
    }
}

// Texts are bounded too: 4 MiB in one control, 64 MiB waiting in a context.
TEST_F(ui_test, control_texts_are_bounded_in_one_control_and_in_the_queue) {
    // Each text is 3,999,990 bytes, so two in one control make 7,999,980, over 4 MiB.
    ui->run("text = string.rep('t', 3999990)");
    ui->take_log();
    ui->run("test_dt.control('a', {a = text, b = text})");
    EXPECT_EQ(ui->take_log(),
              std::vector<std::string>{"* script control fatal: the control table for ``a'' holds "
                                       "more than 4194304 bytes of text; dropping it"});
    // Sixteen texts hold 63,999,840 bytes, under 64 MiB, while a seventeenth would bring them to
    // 67,999,830.
    ui->run("for i = 1, 16 do test_dt.control('a', {text = text}) end");
    EXPECT_EQ(ui->take_log(), std::vector<std::string>{});
    ui->run("test_dt.control('a', {text = text})");
    EXPECT_EQ(ui->take_log(),
              std::vector<std::string>{"* context queue fatal: changes of 67108864 bytes would "
                                       "wait in ``test_dt'', dropping this one"});
    EXPECT_EQ(ui->ctx->insertions.size(), 16u);
    ui->update();
    ui->run("test_dt.control('a', {text = text})");
    EXPECT_EQ(ui->ctx->insertions.size(), 1u);
}

TEST_F(ui_test, deleting_removes_the_subtree_and_only_the_named_table) {
    ui->run("test_dt.add_element('p', 100, 100, {type = 'none'})");
    ui->run("test_dt.add_element('c', 10, 10, {type = 'none'})");
    ui->run("test_dt.add_element('g', 10, 10, {type = 'none'})");
    ui->run("test_dt.hang_desktop(0, 0, 'p')");
    ui->run("test_dt.hang('c', 0, 0, 'p')");
    ui->run("test_dt.hang('g', 0, 0, 'c')");
    ui->update();
    // Deleting p clears only its own key in the script table. The update then removes p, c and g
    // from the context, while the script tables of c and g stay.
    ui->run("test_dt.p.del()");
    EXPECT_EQ(ui->text("test_dt.p"), "nil");
    // Still there until the next update applies the queue.
    EXPECT_TRUE(ui->find("p"));
    EXPECT_EQ(ui->text("ui.get_properties('test_dt', 'p')"), "nil");
    ui->update();
    EXPECT_EQ(ui->ctx->elements.size(), 0u);
    EXPECT_EQ(ui->text("type(test_dt.c)"), "table");
    EXPECT_EQ(ui->text("type(test_dt.g)"), "table");
    for (const auto& row : ui->ctx->root->children)
        for (const auto& list : row) EXPECT_TRUE(list.empty());
}

// The key is cleared at once even though no element has that name, and the update reports nothing.
TEST_F(ui_test, delete_of_an_unknown_name_still_clears_that_key) {
    ui->run("test_dt.ghost = 5");
    ui->take_log();
    ui->run("test_dt.del_element('ghost')");
    EXPECT_EQ(ui->text("test_dt.ghost"), "nil");
    ui->update();
    EXPECT_EQ(ui->take_log(), std::vector<std::string>{});
}

TEST_F(ui_test, add_then_hang_in_one_frame_and_pending_lookups) {
    ui->run("test_dt.add_element('a', 10, 10, {type = 'none'})");
    ui->run("test_dt.hang_desktop(ui.a_br, ui.f_none, 'a')");
    ui->run("test_dt.add_element('gone', 10, 10, {type = 'none'})");
    ui->run("test_dt.del_element('gone')");
    // Pending lookups see a queued add and honour a queued delete before any update.
    EXPECT_EQ(ui->ctx->find_element_pending("a")->name, "a");
    EXPECT_FALSE(ui->ctx->find_element_pending("gone"));
    ui->update();
    // (790, 590) is the desktop's bottom-right corner less the element's 10 x 10 size.
    EXPECT_EQ(ui->find("a")->pos, v3(790, 590, -1));
    EXPECT_FALSE(ui->find("gone"));
}

TEST_F(ui_test, two_elements_of_one_name_and_names_of_functions) {
    ui->run("first = test_dt.add_element('twin', 10, 10, {type = 'none'})");
    ui->run("second = test_dt.add_element('twin', 20, 20, {type = 'none'})");
    // The script name points to the later element, while find returns the same width as the first
    // element in the list.
    EXPECT_EQ(ui->text("test_dt.twin == second and first ~= second"), "true");
    ui->update();
    EXPECT_EQ(ui->ctx->elements.size(), 2u);
    EXPECT_EQ(ui->find("twin")->size[0], ui->ctx->elements[0]->size[0]);
    // An element named like a context function takes that key: test_dt.hang becomes its table,
    // which carries del.
    ui->run("test_dt.add_element('hang', 1, 1, {type = 'none'})");
    EXPECT_EQ(ui->text("type(test_dt.hang.del)"), "function");
}

// An empty name gets the next AUTO number, and the count is not reused after a deletion.
TEST_F(ui_test, automatic_names_count_on_across_deletions) {
    ui->run("test_dt.add_element('', 1, 1, {type = 'none'})");
    ui->run("test_dt.AUTO0.del()");
    ui->update();
    ui->run("test_dt.add_element('', 1, 1, {type = 'none'})");
    EXPECT_EQ(ui->text("type(test_dt.AUTO1)"), "table");
    EXPECT_EQ(ui->text("test_dt.AUTO0"), "nil");
}

// The second context shares the Lua state. Its update applies its own queue, so x exists only
// there. Each engine-side call then logs and refuses x, or the null element.
TEST_F(ui_test, the_engine_side_refuses_null_and_foreign_elements) {
    nisk::context other;
    other.init(ui->lua, "other_dt", v3(10, 10, 0));
    ui->run("other_dt.add_element('x', 1, 1, {type = 'none'})");
    other.update(0);
    ui->take_log();
    ui->ctx->add_element(ref<nisk::element>());
    ui->ctx->add_element(other.find_element("x"));
    ui->ctx->process_hang(ui->ctx->root, 0, 0, other.find_element("x"));
    ui->ctx->process_del_element(other.find_element("x"));
    EXPECT_EQ(ui->take_log(),
              (std::vector<std::string>{
                  "* context add element fatal: tried to add null element",
                  "* context add element fatal: adding x: parent context mismatch",
                  "* context hang fatal: x onto test_dt: child context mismatch",
                  "* context del element fatal: deleting x: parent context mismatch"}));
}

}  // namespace
