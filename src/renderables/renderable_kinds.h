// Kinds register their "type" word from static initialisers in their own object files, and
// a linker keeps an object file of a static library only when something names it. Calling
// link_renderable_kinds() (or linking the library whole) keeps every kind's registration.
#pragma once

void link_renderable_kinds();
