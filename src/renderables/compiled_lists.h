// Display-list helpers of the leaf renderables that compile their geometry once.
#pragma once

#include <GL/glew.h>

#include <functional>

#include "util/displaylist.h"
#include "util/ref.h"

// A new list holding what draw issues (recorded, not drawn).
inline ref<displaylist> compile_list(const std::function<void()>& draw) {
    ref<displaylist> list = mkref(new displaylist);
    list->init();
    list->begin_compile();
    draw();
    list->end_compile();
    return list;
}

inline void call_list(const ref<displaylist>& list) {
    if (list && list->gl_list != -1) glCallList(static_cast<GLuint>(list->gl_list));
}
