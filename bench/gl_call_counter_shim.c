/* GL call counter for the explore benchmark, preloaded into the game (LD_PRELOAD). Counts
   every call of an OpenGL entry point and appends one line per frame, at each
   SDL_GL_SwapBuffers, to the file named by GL_CALLS_FILE: "name:outside:inside" for every
   function called that frame, where inside counts the calls made between glBegin and glEnd.
   Two ways in are wrapped: the functions the game and GLU link from libGL directly (the
   names come from gl_call_counter_names.h, made by the benchmark script from the binaries'
   imports, one GL_ENTRY(name, index) a line) and every pointer handed out by
   glXGetProcAddress(ARB), which is how GLEW reaches everything past OpenGL 1.1. A wrapper
   counts and jumps to the real function with the caller's registers untouched, so it
   needs no signature: x86-64 only, and only for functions that are not variadic (it uses
   rax and r11, which such calls do not pass arguments in). The game itself is unchanged. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>

#define HIDDEN __attribute__((visibility("hidden"), used))

enum { max_entries = 16384, trampoline_bytes = 48 };

/* The wrappers below read these by name: 1 between glBegin and glEnd, else 0; per entry
   the calls made outside [0] and inside [1]; per entry the real function. */
HIDDEN unsigned char in_begin;
HIDDEN unsigned long long counts[max_entries][2];
HIDDEN void* reals[max_entries];
static const char* names[max_entries];
static int entry_count;

/* One wrapper per directly linked function: count into counts[index][in_begin], then jump. */
#define GL_ENTRY(name, index)                                         \
    __asm__(".text\n.globl " #name "\n.type " #name ",@function\n" #name \
            ":\n"                                                     \
            "  movzbl in_begin(%rip), %eax\n"                         \
            "  leaq counts+" #index "*16(%rip), %r11\n"               \
            "  incq (%r11,%rax,8)\n"                                  \
            "  jmpq *reals+" #index "*8(%rip)\n"                      \
            ".size " #name ", .-" #name "\n");
#include "gl_call_counter_names.h"
#undef GL_ENTRY

static const char* const linked_names[] = {
#define GL_ENTRY(name, index) #name,
#include "gl_call_counter_names.h"
#undef GL_ENTRY
};

static int begin_index, end_index;

static int find_entry(const char* name) {
    for (int i = 0; i < entry_count; ++i)
        if (strcmp(names[i], name) == 0) return i;
    return -1;
}

static int add_entry(const char* name, void* real) {
    if (entry_count == max_entries) return -1;
    names[entry_count] = strdup(name);
    reals[entry_count] = real;
    return entry_count++;
}

__attribute__((constructor)) static void resolve_linked(void) {
    const int linked = (int)(sizeof linked_names / sizeof linked_names[0]);
    for (int i = 0; i < linked; ++i) add_entry(linked_names[i], dlsym(RTLD_NEXT, linked_names[i]));
    begin_index = add_entry("glBegin", dlsym(RTLD_NEXT, "glBegin"));
    end_index = add_entry("glEnd", dlsym(RTLD_NEXT, "glEnd"));
}

void glBegin(unsigned mode) {
    ++counts[begin_index][0];
    ((void (*)(unsigned))reals[begin_index])(mode);
    in_begin = 1;
}

void glEnd(void) {
    in_begin = 0;
    ++counts[end_index][0];
    ((void (*)(void))reals[end_index])();
}

/* The machine code of the wrapper above, with absolute addresses, for pointers made at run
   time: movabs r11, &in_begin; movzx eax, byte [r11]; movabs r11, &counts[i];
   inc qword [r11 + rax*8]; movabs r11, real; jmp r11. */
static void* make_trampoline(int index) {
    static unsigned char* code;
    if (!code) {
        code = mmap(NULL, (size_t)max_entries * trampoline_bytes,
                    PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (code == MAP_FAILED) abort();
    }
    unsigned char* at = code + (size_t)index * trampoline_bytes;
    unsigned char* p = at;
    const uint64_t addresses[3] = {(uint64_t)(uintptr_t)&in_begin,
                                   (uint64_t)(uintptr_t)counts[index],
                                   (uint64_t)(uintptr_t)reals[index]};
    static const unsigned char after[3][4] = {
        {0x41, 0x0f, 0xb6, 0x03}, {0x49, 0xff, 0x04, 0xc3}, {0x41, 0xff, 0xe3, 0x90}};
    for (int k = 0; k < 3; ++k) {
        *p++ = 0x49;
        *p++ = 0xbb;
        memcpy(p, &addresses[k], 8);
        p += 8;
        memcpy(p, after[k], 4);
        p += 4;
    }
    return at;
}

typedef void* (*proc_lookup)(const unsigned char*);

static void* wrap_proc(const char* lookup_name, const unsigned char* name) {
    const char* text = (const char*)name;
    if (strcmp(text, "glBegin") == 0) return (void*)glBegin;
    if (strcmp(text, "glEnd") == 0) return (void*)glEnd;
    static proc_lookup real_lookups[2];
    const int which = strcmp(lookup_name, "glXGetProcAddressARB") == 0;
    if (!real_lookups[which]) real_lookups[which] = (proc_lookup)dlsym(RTLD_NEXT, lookup_name);
    void* real = real_lookups[which](name);
    if (!real || strncmp(text, "gl", 2) != 0 || strncmp(text, "glX", 3) == 0) return real;
    int index = find_entry(text);
    if (index >= 0 && reals[index] != real) index = -1; /* the same name, another function */
    if (index < 0) index = add_entry(text, real);
    return index < 0 ? real : make_trampoline(index);
}

void* glXGetProcAddress(const unsigned char* name) {
    return wrap_proc("glXGetProcAddress", name);
}

void* glXGetProcAddressARB(const unsigned char* name) {
    return wrap_proc("glXGetProcAddressARB", name);
}

void SDL_GL_SwapBuffers(void) {
    static void (*real)(void);
    static FILE* out;
    if (!real) real = (void (*)(void))dlsym(RTLD_NEXT, "SDL_GL_SwapBuffers");
    real();
    if (!out && getenv("GL_CALLS_FILE")) out = fopen(getenv("GL_CALLS_FILE"), "w");
    if (!out) return;
    for (int i = 0; i < entry_count; ++i) {
        if (counts[i][0] == 0 && counts[i][1] == 0) continue;
        fprintf(out, "%s:%llu:%llu ", names[i], counts[i][0], counts[i][1]);
        counts[i][0] = counts[i][1] = 0;
    }
    fputc('\n', out);
}
