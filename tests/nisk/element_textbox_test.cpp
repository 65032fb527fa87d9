// The text box without a window: word wrap, paging, the tag parser and its clocks, and the
// reveal budget (parts without a font draw nothing but still spend it).
#include "nisk/color.h"
#include "nisk/element_textbox.h"
#include "ui_fixture.h"

namespace {

using textbox = nisk::element_textbox;

class textbox_test : public ui_test {
  protected:
    // A 100 x 128 box of 32-unit lines (4 to a page) without a font, so every word is 0 wide.
    void SetUp() override {
        ui_test::SetUp();
        add("{type = 'textbox', line_height = 32}");
    }
    void TearDown() override {
        nisk::registered_colors.clear();
        ui_test::TearDown();
    }
    void add(const std::string& description) {
        ui->run("test_dt.add_element('tb', 100, 128, " + description + ")");
        ui->run(
            "log = '' function test_dt.tb.more() log = log .. 'more,' end "
            "function test_dt.tb.done() log = log .. 'done,' end "
            "function test_dt.tb.f(a) log = log .. 'f(' .. tostring(a) .. '),' end");
        ui->update();
        // The empty box has sent its "done"; each test starts from a cleared one.
        box().clear();
        ui->run("log = ''");
        ui->take_log();
    }
    textbox& box() { return dynamic_cast<textbox&>(*ui->find("tb")); }
    // Parses everything queued in one long step.
    void parse_all(const std::string& text) {
        box().parse(text);
        box().parser_update(100);
    }
    std::vector<std::string> part_texts(std::size_t line) {
        std::vector<std::string> texts;
        for (const auto& p : box().lines.at(line).parts) texts.push_back(p.text);
        return texts;
    }
    static textbox::part word(double width, const std::string& text = "w") {
        textbox::part p;
        p.init_text(width, text, vecco<float, 4>(), vecco<double, 3>());
        return p;
    }
};

using texts = std::vector<std::string>;

TEST_F(textbox_test, words_keep_their_blank_and_the_last_needs_none) {
    parse_all("Hello world");
    ASSERT_EQ(box().lines.size(), 1u);
    EXPECT_EQ(part_texts(0), (texts{"Hello ", "world"}));
    EXPECT_EQ(box().lines[0].parts[0].pos, v3(0, 32, 0));  // first baseline one line down
}

TEST_F(textbox_test, colour_tags_switch_and_return_to_the_text_colour) {
    nisk::register_color("gold", vecco<float, 4>(1, 0.8f, 0, 1));
    parse_all("<c gold>Gold<c> rest");
    ASSERT_EQ(part_texts(0), (texts{"", "Gold", " ", "rest"}));
    const vecco<float, 4> grey(0.8f, 0.8f, 0.8f, 1);
    const vecco<float, 4> gold(1, 0.8f, 0, 1), white(1, 1, 1, 1);
    EXPECT_EQ(box().lines[0].parts[1].color, gold);
    EXPECT_EQ(box().lines[0].parts[2].color, grey);
    EXPECT_EQ(box().lines[0].parts[3].color, grey);
    // An unknown name is white after a warning.
    box().parse("<color nosuch>x");
    box().parser_update(100);
    EXPECT_EQ(box().lines[0].parts.back().color, white);
    EXPECT_EQ(ui->take_log().size(), 1u);
}

TEST_F(textbox_test, newline_tags_start_lines_with_an_empty_part) {
    parse_all("<n><n>third");
    ASSERT_EQ(box().lines.size(), 3u);
    EXPECT_EQ(part_texts(0), texts{""});
    EXPECT_EQ(part_texts(1), texts{""});
    EXPECT_EQ(part_texts(2), texts{"third"});
    EXPECT_EQ(box().lines[2].parts[0].pos, v3(0, 96, 0));
}

TEST_F(textbox_test, tag_arguments) {
    const struct {
        const char* text;
        double delay, sleep;
    } cases[] = {
        {"<delay  2>", 0, 0},          // two blanks: the factor is the empty middle word
        {"<d 4>", 0.04, 0},            // factor times the default delay
        {"<d 3x>", 0.03, 0},           // the leading number of the word
        {"<d 2><d>", 0.01, 0},         // no factor: back to the default
        {"<d 1e308>", 10, 0},          // a huge factor is clamped to 1000
        {"<d nan>", 0, 0},             // no number at all
        {"<s 2>", 0.01, 2},            // seconds
        {"<s>", 0.01, 1},              // one second without an argument
        {"<s 99999999>", 0.01, 3600},  // clamped
    };
    for (const auto& c : cases) {
        box().clear();
        box().parse(c.text);
        box().parser_update(0.01);  // enough for tags, which cost nothing
        EXPECT_DOUBLE_EQ(box().delay, c.delay) << c.text;
        EXPECT_DOUBLE_EQ(box().sleep_time, c.sleep) << c.text;
    }
    EXPECT_EQ(box().tag_words.size(), 2u);
}

TEST_F(textbox_test, sleep_stops_parsing_while_the_reveal_goes_on) {
    box().parse("a<s 2>b");
    box().parser_update(0.01);
    EXPECT_EQ(part_texts(0), texts{"a"});
    for (int i = 0; i < 19; ++i) box().parser_update(0.1);
    EXPECT_EQ(part_texts(0), texts{"a"});
    EXPECT_NEAR(box().reveal_clock, 19.1, 1e-9);
    box().parser_update(0.2);
    EXPECT_EQ(part_texts(0), (texts{"a", "b"}));
}

TEST_F(textbox_test, clocks_grow_at_a_hundred_and_ten_per_second) {
    box().parse(std::string(1000, 'x'));
    box().parser_update(0.04);
    // 4 units of parse budget at 0.01 a byte: the byte that takes it to 0 is the last.
    ASSERT_EQ(box().parse_queue.size(), 1u);
    EXPECT_NEAR(1000.0 - box().parse_queue.front().size(), 400, 1);
    EXPECT_DOUBLE_EQ(box().reveal_clock, 0.4);
}

TEST_F(textbox_test, event_and_sound_tags_call_the_script) {
    ui->run("function test_dt.tb.sound(a) log = log .. 'sound(' .. a .. '),' end");
    parse_all("<event><event f><event f a b><e f x><sound><sound bell><nosuch tag>");
    EXPECT_EQ(ui->text("log"), "f(nil),f(a),f(x),sound(bell),");
    EXPECT_EQ(ui->take_log(),
              (std::vector<std::string>{
                  "! element textbox parser finish tag warning: event tag specified, but no "
                  "callback fn name; ignoring",
                  "! element textbox parser finish tag warning: sound tag specified, but no "
                  "soundable name; ignoring"}));
}

TEST_F(textbox_test, string_ending_inside_a_tag_closes_it) {
    box().parse("abc <col");
    box().parse("next");
    box().parser_update(100);
    EXPECT_EQ(ui->take_log(),
              (std::vector<std::string>{"! gui textbox parse warning: parse data line ends in tag",
                                        "! --- data is: abc <col"}));
    EXPECT_EQ(box().tag_words, texts{"col"});
    EXPECT_EQ(part_texts(0), (texts{"abc ", "", "next"}));
}

TEST_F(textbox_test, word_wrap_at_half_the_width) {
    const struct {
        std::vector<double> widths;
        std::vector<std::string> texts;
        std::vector<int> lines;  // the line of each part
    } cases[] = {
        // 90 + 30 > 100 and 90 >= 50: the fourth word starts line 2
        {{30, 30, 30, 30}, {"w", "w", "w", "w"}, {0, 0, 0, 1}},
        // 40 + 60 is not above 100: stays
        {{40, 60}, {"w", "w"}, {0, 0}},
        // 40 + 70 > 100 but 40 < 50: stays and overflows
        {{40, 70}, {"w", "w"}, {0, 0}},
        // a long word on an empty line stays
        {{120}, {"w"}, {0}},
        // punctuation and empty parts never move
        {{90, 30, 30, 30}, {"w", ",", ".x", ""}, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        box().clear();
        for (std::size_t i = 0; i < c.widths.size(); ++i)
            box().add_part(word(c.widths[i], c.texts[i]));
        std::vector<int> lines;
        for (std::size_t l = 0; l < box().lines.size(); ++l)
            for (std::size_t i = 0; i < box().lines[l].parts.size(); ++i)
                lines.push_back(static_cast<int>(l));
        EXPECT_EQ(lines, c.lines) << c.widths.size() << " parts, first " << c.widths[0];
    }
}

TEST_F(textbox_test, more_keeps_the_lines_past_the_page) {
    for (int i = 0; i < 5; ++i) box().add_part(word(100)), box().add_new_line();
    box().lines.pop_back();
    ASSERT_EQ(box().lines.size(), 5u);
    box().more_flag = true;
    box().more();
    EXPECT_EQ(box().lines.size(), 1u);
    EXPECT_EQ(box().scroll, -4 * 32);
    EXPECT_FALSE(box().more_flag);
    box().more();  // four lines or fewer: empty
    EXPECT_TRUE(box().lines.empty());
    EXPECT_EQ(box().scroll, 0);
}

TEST_F(textbox_test, budget_draws_whole_parts_then_a_prefix) {
    textbox::part first = word(0, "Hello "), second = word(0, "world!");
    int budget = 7;
    first.render(box(), budget);
    EXPECT_EQ(budget, 1);
    second.render(box(), budget);
    EXPECT_EQ(budget, 0);
}

TEST_F(textbox_test, more_and_done_callbacks) {
    ui->run("test_dt.control('tb', {type = 'parse', parse = 'one'})");
    ui->ctx->update(1.0);
    ui->ctx->update(1.0);
    EXPECT_EQ(ui->text("log"), "done,");
    // More text after "done" sends no second one until the box is cleared.
    ui->run("test_dt.control('tb', {type = 'parse', parse = 'two'})");
    ui->ctx->update(1.0);
    ui->ctx->update(1.0);
    EXPECT_EQ(ui->text("log"), "done,");
    ui->run("test_dt.control('tb', {type = 'clear'})");
    ui->ctx->update(1.0);
    EXPECT_EQ(ui->text("log"), "done,done,");
    // A page tag: "more" at once, then parsing waits until a "more" control clears the box.
    ui->run("test_dt.control('tb', {type = 'parse', parse = 'a<p>b'})");
    ui->ctx->update(1.0);
    EXPECT_EQ(ui->text("log"), "done,done,more,");
    EXPECT_TRUE(box().wait_flag);
    ui->run("test_dt.control('tb', {type = 'more'})");
    ui->ctx->update(1.0);
    ui->ctx->update(1.0);
    EXPECT_EQ(part_texts(0), texts{"b"});
    EXPECT_EQ(ui->text("log"), "done,done,more,done,");
}

TEST_F(textbox_test, full_box_calls_more_and_waits_for_the_control) {
    ui->run("test_dt.control('tb', {type = 'parse', parse = '1<n>2<n>3<n>4<n>5'})");
    ui->ctx->update(1.0);
    EXPECT_EQ(ui->text("log"), "more,");
    // Parsing runs ahead within the step; the fifth line waits below the page.
    EXPECT_EQ(box().lines.size(), 5u);
    ui->run("test_dt.control('tb', {type = 'more'})");
    ui->ctx->update(1.0);
    EXPECT_EQ(part_texts(0), texts{"5"});
    EXPECT_EQ(ui->text("log"), "more,done,");
}

TEST_F(textbox_test, reset_empties_the_queue_and_clear_keeps_it) {
    box().parse("queued");
    box().control({{"type", "clear"}});
    EXPECT_EQ(box().parse_queue.size(), 1u);
    box().control({{"type", "reset"}});
    EXPECT_TRUE(box().parse_queue.empty());
}

TEST_F(ui_test, textbox_without_width_or_line_height_divides_by_nothing) {
    ui->run(
        "test_dt.add_element('zero', 0, 0, {type = 'textbox', line_height = 0, "
        "init_parse = 'a b c'})");
    ui->ctx->update(1.0);
    auto& box = dynamic_cast<textbox&>(*ui->find("zero"));
    EXPECT_EQ(box.page_lines, 0);
    ui->ctx->update(1.0);
    EXPECT_EQ(lua_gettop(ui->lua.get()), 0);
}

}  // namespace
