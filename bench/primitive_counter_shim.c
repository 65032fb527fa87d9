/* Primitive counter for the explore benchmark, preloaded into the game (LD_PRELOAD): wraps
   SDL_GL_SwapBuffers and, through queries open from one swap to the next, appends each
   frame's count of primitives (every pass, the shadow capture included) and of fragment
   shader invocations (the pixels drawn, overdraw counted) as one line to the file named by
   PRIMITIVES_FILE. Reading a query's result waits for the frame's drawing: time frames in
   another run. The game itself is unchanged. */
#define _GNU_SOURCE
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

static FILE* out;
#ifndef GL_FRAGMENT_SHADER_INVOCATIONS_ARB
#define GL_FRAGMENT_SHADER_INVOCATIONS_ARB 0x82F4
#endif

static const GLenum targets[2] = {GL_PRIMITIVES_GENERATED, GL_FRAGMENT_SHADER_INVOCATIONS_ARB};
static GLuint queries[2];
static PFNGLGENQUERIESPROC gen_queries;
static PFNGLBEGINQUERYPROC begin_query;
static PFNGLENDQUERYPROC end_query;
static PFNGLGETQUERYOBJECTUIVPROC query_result;

void SDL_GL_SwapBuffers(void) {
    static void (*real)(void);
    if (!real) real = (void (*)(void))dlsym(RTLD_NEXT, "SDL_GL_SwapBuffers");
    if (!gen_queries) {
        gen_queries = (PFNGLGENQUERIESPROC)glXGetProcAddressARB((const GLubyte*)"glGenQueries");
        begin_query = (PFNGLBEGINQUERYPROC)glXGetProcAddressARB((const GLubyte*)"glBeginQuery");
        end_query = (PFNGLENDQUERYPROC)glXGetProcAddressARB((const GLubyte*)"glEndQuery");
        query_result = (PFNGLGETQUERYOBJECTUIVPROC)glXGetProcAddressARB(
            (const GLubyte*)"glGetQueryObjectuiv");
        if (getenv("PRIMITIVES_FILE")) out = fopen(getenv("PRIMITIVES_FILE"), "w");
    } else if (queries[0]) {
        GLuint counts[2] = {0, 0};
        for (int i = 0; i < 2; ++i) {
            end_query(targets[i]);
            query_result(queries[i], GL_QUERY_RESULT, &counts[i]);
        }
        if (out) fprintf(out, "%u %u\n", counts[0], counts[1]);
    }
    real();
    if (!queries[0] && gen_queries) gen_queries(2, queries);
    if (queries[0])
        for (int i = 0; i < 2; ++i) begin_query(targets[i], queries[i]);
}
