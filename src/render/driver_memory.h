// How the process's allocator treats the memory a software OpenGL driver takes and gives
// back every frame. Mesa's llvmpipe allocates its per-draw buffers afresh each frame and
// frees them; with the allocator's defaults the freed memory goes back to the kernel and
// the next frame faults every page in again, so a frame of many draws costs far more than
// its draws (several times over at 10,000 sprites). Call once, before the screen opens.
#pragma once

// Keeps freed memory in the process: the heap is never trimmed, and blocks up to the largest
// size the allocator allows come from the heap rather than from fresh mappings.
void keep_driver_memory();
