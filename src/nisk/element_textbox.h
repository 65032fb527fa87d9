// The "textbox" element: running text queued by scripts, parsed at a rate the script sets
// (tags change colour and speed, sleep, wait, break lines and pages, and call script
// functions), wrapped word by word into lines of the box's width and revealed a byte at a
// time. When a page is full the script is called back ("more") and decides when to show the
// next one; "done" follows once all queued text is parsed. Tags never read past their text:
// a string that ends inside a tag closes it, and numbers in tags are clamped.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "nisk/element.h"
#include "nisk/font.h"

namespace nisk {

class element_textbox : public element {
  public:
    // One laid-out word, its trailing blank included; pos is relative to the box's top-left
    // (x the left edge, y the baseline).
    struct part {
        double width = 0;
        std::string text;
        vecco<float, 4> color;
        vecco<double, 3> scale;
        vecco<double, 3> pos;

        void init_text(double w, const std::string& t, const vecco<float, 4>& c,
                       const vecco<double, 3>& s);
        void init_pos(const vecco<double, 3>& p) { pos = p; }
        // Draws as many bytes as the budget allows and lowers it by that many.
        void render(const element_textbox& box, int& budget) const;
    };
    struct line {
        std::vector<part> parts;
        double width = 0;  // the sum of the parts' widths

        void add_part(const part& p);
    };

    // Delay factors and sleeps in tags are clamped to these, so no tag stops a box for good.
    static constexpr double max_delay_factor = 1000;
    static constexpr double max_sleep = 3600;

    void lua_init(lua_State* L) override;
    void update(double dt) override;
    bool notice(const event& e) override;
    void render() override;
    void control(const std::map<std::string, std::string>& m) override;

    void clear();
    void reset();
    void more();
    line& add_new_line();
    void add_part(part p);
    void parse(const std::string& text) { parse_queue.push_back(text); }
    void parse_char(char c);
    void parser_finish_word();
    void parser_finish_tag_word();
    void parser_finish_tag();
    void parser_update(double dt);

    ref<nisk::font> font;
    double line_height = 0;
    int page_lines = 0;
    double default_delay = 0;
    std::deque<std::string> parse_queue;
    vecco<double, 3> text_scale;
    vecco<float, 4> text_color;
    double scroll = 0;
    // The line new parts go to is always the last one; none while lines is empty.
    std::vector<line> lines;
    vecco<double, 3> cursor;
    int parser_state = 0;  // 0 text, 1 inside a tag
    std::string word;
    std::string tag_word;
    vecco<float, 4> cur_color;
    std::vector<std::string> tag_words;
    double parse_clock = 0;
    double delay = 0;
    double sleep_time = 0;
    double reveal_clock = 0;
    bool wait_flag = false;
    bool more_flag = false;
    bool done_flag = false;
};

// The leading decimal number of a tag argument ("2", "-1.5e2x"), 0 when it has none; never
// infinite or NaN.
double tag_number(const std::string& word);

}  // namespace nisk
