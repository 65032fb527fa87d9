# Imported targets for the system libraries, wrapped where CMake offers none.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(JPEG REQUIRED)
find_package(OpenGL REQUIRED COMPONENTS OpenGL)
find_package(GLEW REQUIRED)
find_package(SDL 1.2 REQUIRED)
find_package(SDL_image REQUIRED)
pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile)
pkg_check_modules(SAMPLERATE REQUIRED IMPORTED_TARGET samplerate)

add_library(ossaway_sdl INTERFACE)
target_link_libraries(ossaway_sdl INTERFACE SDL::SDL)

add_library(ossaway_sdl_image INTERFACE)
target_include_directories(ossaway_sdl_image INTERFACE ${SDL_IMAGE_INCLUDE_DIRS})
target_link_libraries(ossaway_sdl_image INTERFACE ${SDL_IMAGE_LIBRARIES} SDL::SDL)

# The C++ build of Lua 5.1: script errors unwind as exceptions, so destructors run.
find_path(LUA51_INCLUDE_DIR lua.hpp PATHS /usr/include/lua5.1 REQUIRED)
find_library(LUA51_CXX_LIBRARY NAMES lua5.1-c++ REQUIRED)
add_library(ossaway_lua INTERFACE)
target_include_directories(ossaway_lua INTERFACE ${LUA51_INCLUDE_DIR})
target_link_libraries(ossaway_lua INTERFACE ${LUA51_CXX_LIBRARY})

add_library(ossaway_gl INTERFACE)
target_link_libraries(ossaway_gl INTERFACE GLEW::GLEW OpenGL::GL OpenGL::GLU)
target_compile_definitions(ossaway_gl INTERFACE NO_SDL_GLEXT)

find_package(wxWidgets 3.2 COMPONENTS core base)
if(wxWidgets_FOUND)
  add_library(ossaway_wx INTERFACE)
  target_include_directories(ossaway_wx SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
  target_compile_definitions(ossaway_wx INTERFACE ${wxWidgets_DEFINITIONS})
  target_compile_options(ossaway_wx INTERFACE ${wxWidgets_CXX_FLAGS})
  target_link_libraries(ossaway_wx INTERFACE ${wxWidgets_LIBRARIES})
endif()
