// One family of script-built kinds (renderables, movers, soundables, effects, UI kinds) is
// one ordered table of "type" words and makers in its factory's file, like Lua's own list
// of libraries: adding a kind is one line there. The word "none" always gives the base
// object, which does nothing; an unknown word gives null, and the factory reports it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

template <class Base>
struct kind_entry {
    const char* word;
    Base* (*make)();
};

// The maker of one table line: `{"cube", make_kind<renderable, renderable_cube>}`.
template <class Base, class Kind>
Base* make_kind() {
    return new Kind;
}

// A new object of the kind named word: the base for "none", null for a word not in the table.
template <class Base, std::size_t N>
Base* make_kind_by_word(const kind_entry<Base> (&table)[N], const std::string& word) {
    if (word == "none") return new Base;
    for (const kind_entry<Base>& entry : table)
        if (word == entry.word) return entry.make();
    return nullptr;
}

// The table's words in order, "none" first, for guides and tests that must list every kind.
template <class Base, std::size_t N>
std::vector<std::string> kind_words(const kind_entry<Base> (&table)[N]) {
    std::vector<std::string> words{"none"};
    for (const kind_entry<Base>& entry : table) words.push_back(entry.word);
    return words;
}

template <class Base, std::size_t N>
constexpr std::size_t kind_count(const kind_entry<Base> (&)[N]) {
    return N;
}
