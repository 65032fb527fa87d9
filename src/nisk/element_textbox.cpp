/*
 * Queued strings flow from parse_queue through parser_update, which spends parse_clock one
 * character at a time in parse_char. Words become parts laid out by add_part, and tags change the
 * parse state or call the script. update then raises "more" and "done". render reveals bytes by
 * reveal_clock and the current delay. clear resets all of this layout and parse state but keeps
 * the queue, which reset also empties. Every callback runs inside update or control.
 */
#include "nisk/element_textbox.h"

#include <GL/glew.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "nisk/color.h"
#include "util/log.h"
#include "util/luahelp.h"
#include "util/maphelp.h"
#include "util/to_int.h"

namespace nisk {

namespace {

bool is_punctuation(const std::string& text) {
    // An empty word counts as punctuation, so it never starts a new line.
    return text.empty() || std::strchr("!*)+-=]}';:,./?", text[0]) != nullptr;
}

double clamped(double v, double lo, double hi) {
    // Any value that is not at least lo, NaN included, becomes lo.
    if (!(v >= lo)) return lo;  // NaN too
    return v > hi ? hi : v;
}

}  // namespace

// For "-1.5e2x" the scan takes the sign, "1", ".5" and "e2", stopping at 'x', and strtod reads
// "-1.5e2" to give -150. For "3e", an exponent without digits is dropped, giving 3. For "." or ""
// there are no digits, giving 0, and "1e400" overflows to infinity and also gives 0.
double tag_number(const std::string& word) {
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t start = i;
        while (i < word.size() && std::isdigit(static_cast<unsigned char>(word[i]))) ++i;
        return i > start;
    };
    if (i < word.size() && (word[i] == '+' || word[i] == '-')) ++i;
    bool any = digits();
    if (i < word.size() && word[i] == '.') {
        ++i;
        any = digits() || any;
    }
    if (!any) return 0;
    const std::size_t mantissa_end = i;
    if (i < word.size() && (word[i] == 'e' || word[i] == 'E')) {
        ++i;
        if (i < word.size() && (word[i] == '+' || word[i] == '-')) ++i;
        if (!digits()) i = mantissa_end;
    }
    const double v = std::strtod(word.substr(0, i).c_str(), nullptr);
    return std::isfinite(v) ? v : 0;
}

void element_textbox::part::init_text(double w, const std::string& t, const vecco<float, 4>& c,
                                      const vecco<double, 3>& s) {
    width = w;
    text = t;
    color = c;
    scale = s;
}

void element_textbox::part::render(const element_textbox& box, int& budget) const {
    // The budget drops even without a font, so the reveal keeps its pace.
    const std::size_t shown = std::min(text.size(), static_cast<std::size_t>(std::max(budget, 0)));
    budget -= static_cast<int>(shown);
    if (!box.font) return;
    glEnable(GL_BLEND);
    glColor4f(color[0], color[1], color[2], color[3]);
    box.font->render_string(vecco<double, 3>(box.pos[0] + pos[0], box.pos[1] + pos[1], pos[2]),
                            scale, text.substr(0, shown), false);
    glDisable(GL_BLEND);
}

void element_textbox::line::add_part(const part& p) {
    width += p.width;
    parts.push_back(p);
}

void element_textbox::lua_init(lua_State* L) {
    const std::string font_name = luahelp_table_getstring(L, "font", "");
    font = get_font_ref(font_name);
    if (!font)
        log_report('!', "element textbox lua init warning: can't get font ``", font_name, "''");
    line_height = luahelp_table_getnumber(L, "line_height", 32);
    // A line height of zero or below gives no default page rather than a division by it.
    const double fitting_lines = line_height > 0 ? size[1] / line_height : 0;
    // The default page is the number of line heights that fit in the box's height.
    page_lines = to_int_clamped(luahelp_table_getnumber(L, "page_lines", fitting_lines), 0);
    default_delay = luahelp_table_getnumber(L, "default_delay", 0.01);
    text_scale = luahelp_table_getrpos(L, "text_scale", vecco<double, 3>(32, 32, 0));
    text_color = luahelp_table_getfcolor(L, "text_color", vecco<float, 4>(0.8f, 0.8f, 0.8f, 1));
    const std::string init_parse = luahelp_table_getstring(L, "init_parse", "");
    // The text is queued before clear runs, and clear leaves the queue alone, so it survives and
    // is parsed on later updates.
    if (!init_parse.empty()) parse(init_parse);
    clear();
}

void element_textbox::clear() {
    lines.clear();
    cursor = vecco<double, 3>();
    parser_state = 0;
    word.clear();
    cur_color = text_color;
    parse_clock = 0;
    delay = default_delay;
    sleep_time = 0;
    reveal_clock = 0;
    wait_flag = more_flag = done_flag = false;
    scroll = 0;
}

void element_textbox::reset() {
    clear();
    parse_queue.clear();
}

void element_textbox::more() {
    const std::size_t page = static_cast<std::size_t>(page_lines);
    // Parts keep the y they were laid out at, so dropping a page scrolls the rest up by its
    // height. With 6 lines of 32, scroll drops by 192, and the cursor is left as it is.
    if (page >= lines.size()) {
        clear();
    } else {
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(page));
        scroll -= page_lines * line_height;
    }
    more_flag = false;
}

element_textbox::line& element_textbox::add_new_line() {
    // The first line's baseline is one line height below the top.
    cursor[1] += line_height;
    cursor[0] = 0;
    lines.emplace_back();
    return lines.back();
}

void element_textbox::add_part(part p) {
    if (lines.empty()) add_new_line();
    // A word wraps only if it would overflow and the line is already at least half full. In a
    // 400-wide box, a 300-wide word after 150 stays on the line and overflows. Punctuation always
    // stays with the preceding word.
    if (lines.back().width + p.width > size[0] && lines.back().width >= size[0] * 0.5 &&
        !is_punctuation(p.text))
        add_new_line();
    p.init_pos(cursor);
    cursor[0] += p.width;
    lines.back().add_part(p);
}

void element_textbox::control(const std::map<std::string, std::string>& m) {
    const std::string type = maphelp_get_string(m, "type");
    if (type == "clear") {
        clear();
    } else if (type == "reset") {
        reset();
    } else if (type == "parse") {
        parse(maphelp_get_string(m, "parse"));
    } else if (type == "more") {
        // The reveal restarts from zero for the next page.
        reveal_clock = 0;
        more();
    }
}

bool element_textbox::notice(const event&) {
    return false;
}

void element_textbox::parse_char(char c) {
    if (parser_state == 0) {
        if (c == ' ') {
            // Each text character and blank costs one delay of parse_clock. Tags cost nothing
            // except "gui".
            parse_clock -= delay;
            word += c;
            parser_finish_word();
        } else if (c == '<') {
            // The pending word is closed first, so a tag's colour applies only to the text after
            // it.
            parser_finish_word();
            tag_words.clear();
            parser_state = 1;
        } else {
            parse_clock -= delay;
            word += c;
        }
        return;
    }
    if (c == ' ') {
        // Each blank ends a tag word, so two blanks in a row produce an empty word.
        parser_finish_tag_word();
    } else if (c == '>') {
        parser_finish_tag_word();
        parser_finish_tag();
        parser_state = 0;
    } else {
        tag_word += c;
    }
}

void element_textbox::parser_finish_word() {
    part p;
    p.init_text(font ? font->get_length(text_scale, word) : 0.0, word, cur_color, text_scale);
    add_part(p);
    word.clear();
}

void element_textbox::parser_finish_tag_word() {
    tag_words.push_back(tag_word);
    tag_word.clear();
}

void element_textbox::parser_finish_tag() {
    if (tag_words.empty()) return;
    const std::string& name = tag_words[0];
    const std::size_t n = tag_words.size();
    if (name == "color" || name == "c") {
        // A colour tag with no argument goes back to the default text colour.
        cur_color = n >= 2 ? get_color(tag_words[1]) : text_color;
    } else if (name == "gui") {
        parse_clock -= delay;
    } else if (name == "page" || name == "p") {
        // A page tag halts parsing until clear runs, because clear is the only place wait_flag is
        // reset.
        wait_flag = true;
        more_flag = true;
        callback("more");
    } else if (name == "newline" || name == "n") {
        // The new line is added only if the current one has parts, so repeated newlines produce
        // one break.
        if (!lines.empty() && !lines.back().parts.empty()) add_new_line();
    } else if (name == "delay" || name == "d") {
        // "<d 2>" makes each character cost twice the default delay. The factor is kept between 0
        // and max_delay_factor.
        delay = n >= 2 ? clamped(tag_number(tag_words[1]), 0, max_delay_factor) * default_delay
                       : default_delay;
    } else if (name == "sleep" || name == "s") {
        // A sleep tag without a number sleeps for 1 s. A sleep of zero or below does not pause
        // parsing.
        sleep_time = n >= 2 ? clamped(tag_number(tag_words[1]), -max_sleep, max_sleep) : 1.0;
    } else if (name == "wait" || name == "w") {
        wait_flag = true;
    } else if (name == "event" || name == "e") {
        if (n >= 3)
            callback(tag_words[1], tag_words[2]);
        else if (n == 2)
            callback(tag_words[1]);
        else
            log_report('!',
                       "element textbox parser finish tag warning: event tag specified, but no "
                       "callback fn name; ignoring");
    } else if (name == "sound") {
        if (n >= 2)
            callback("sound", tag_words[1]);
        else
            log_report('!',
                       "element textbox parser finish tag warning: sound tag specified, but no "
                       "soundable name; ignoring");
    }
}

void element_textbox::parser_update(double dt) {
    // The reveal advances 10 units per second, which render divides by the delay: with delay 0.01,
    // half a second shows 500 bytes.
    reveal_clock += dt * 10;
    if (sleep_time > 0) {
        sleep_time -= dt;
        if (sleep_time > 0) return;
        // The overshoot past the sleep's end is credited to parse_clock, so a sleep left at -0.03
        // adds 0.03.
        parse_clock -= sleep_time;
    }
    if (wait_flag) return;
    parse_clock += dt * 100;
    bool put_back = false;
    while (!parse_queue.empty() && parse_clock > 0 && sleep_time <= 0 && !wait_flag && !put_back) {
        const std::string text = std::move(parse_queue.front());
        parse_queue.pop_front();
        std::size_t i = 0;
        while (i < text.size()) {
            // more_flag is checked here and not in the outer loop. A page break mid-string still
            // stops parsing, because the remainder is put back and the outer loop then ends.
            if (!(parse_clock > 0 && sleep_time <= 0 && !wait_flag && !more_flag)) break;
            parse_char(text[i++]);
        }
        if (i < text.size()) {
            // The rest of the string goes back to the front of the queue. The parser state and the
            // pending word carry over, so parsing resumes mid-word or mid-tag.
            parse_queue.push_front(text.substr(i));
            put_back = true;
        } else if (parser_state == 0) {
            // The end of each queued string ends a word, so queuing "ab" then "cd" gives two
            // parts.
            parser_finish_word();
        } else {
            log_report('!', "gui textbox parse warning: parse data line ends in tag");
            log_report('!', "--- data is: ", text);
            // An unclosed tag is closed and applied as if a '>' had ended the string.
            parser_finish_tag_word();
            parser_finish_tag();
            parser_state = 0;
        }
    }
}

void element_textbox::update(double dt) {
    parser_update(dt);
    // The page counts as full once the lines reach page_lines. With page_lines 0 this fires on the
    // first update.
    if (static_cast<long long>(lines.size()) >= page_lines && !more_flag) {
        more_flag = true;
        callback("more");
    }
    // "done" fires once per clear and can fire when nothing was ever queued.
    if (!done_flag && !more_flag && parse_queue.empty()) {
        done_flag = true;
        callback("done");
    }
    element::update(dt);
}

void element_textbox::render() {
    // A delay of zero or below reveals up to 10000 bytes at once.
    int budget = delay <= 0 ? 10000 : to_int_clamped(reveal_clock / delay, 0);
    glPushMatrix();
    // The scroll is cut to a whole number of units before translating.
    glTranslated(0, static_cast<double>(to_int_clamped(scroll)), 0);
    const std::size_t shown_lines = std::min(lines.size(), static_cast<std::size_t>(page_lines));
    for (std::size_t i = 0; i < shown_lines; ++i)
        for (const part& p : lines[i].parts)
            if (budget > 0) p.render(*this, budget);
    glPopMatrix();
}

}  // namespace nisk
