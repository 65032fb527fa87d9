/*
 * Lists a constructor call for each renderable kind in an array of function pointers that nothing
 * here calls. Naming the classes pulls their object files, and so their type-word registrations,
 * into the link. link_renderable_kinds is empty: calling it only makes a program name this object
 * file.
 */
#include "renderables/renderable_kinds.h"

#include "renderables/renderable_billboard.h"
#include "renderables/renderable_compile.h"
#include "renderables/renderable_cube.h"
#include "renderables/renderable_multicube.h"
#include "renderables/renderable_physics.h"
#include "renderables/renderable_sequence.h"
#include "renderables/renderable_sway.h"
#include "renderables/renderable_transform.h"
#include "renderables/renderable_unbound.h"
#include "renderables/renderable_union.h"

// Visible outside this file, so the compiler keeps it and with it the constructors it names.
extern renderable* (*const renderable_kind_makers[])();
// A kind left out of this array keeps its registration only if something else names its object
// file.
renderable* (*const renderable_kind_makers[])() = {
    [] { return static_cast<renderable*>(new renderable_union); },
    [] { return static_cast<renderable*>(new renderable_sequence); },
    [] { return static_cast<renderable*>(new renderable_compile); },
    [] { return static_cast<renderable*>(new renderable_transform); },
    [] { return static_cast<renderable*>(new renderable_billboard); },
    [] { return static_cast<renderable*>(new renderable_unbound); },
    [] { return static_cast<renderable*>(new renderable_sway); },
    [] { return static_cast<renderable*>(new renderable_cube); },
    [] { return static_cast<renderable*>(new renderable_multicube); },
    [] { return static_cast<renderable*>(new renderable_physics); },
};

void link_renderable_kinds() {}
