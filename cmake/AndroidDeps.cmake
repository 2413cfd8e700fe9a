# The libraries of an Android build, each built from its own source tree (nothing of them is kept
# in this repository). Pass the folders to CMake, or as Gradle properties (android/README):
#
#   SDL2_SOURCE_DIR          SDL 2.26 or later (its Java glue is used by the Gradle project too)
#   SDL2_MIXER_SOURCE_DIR    SDL_mixer 2.6 or later
#   SDL2_TTF_SOURCE_DIR      SDL_ttf 2.20 or later, with its external/freetype checked out
#   SDL2_IMAGE_SOURCE_DIR    SDL_image 2.6 or later
#   BOX2D_SOURCE_DIR         Box2D 2.4.1
#   NLOHMANN_JSON_SOURCE_DIR nlohmann/json 3.11
#   CLI11_SOURCE_DIR         CLI11 2.x (the runner's command line)

foreach(dir SDL2_SOURCE_DIR SDL2_MIXER_SOURCE_DIR SDL2_TTF_SOURCE_DIR SDL2_IMAGE_SOURCE_DIR
            BOX2D_SOURCE_DIR NLOHMANN_JSON_SOURCE_DIR CLI11_SOURCE_DIR)
  if(NOT ${dir} OR NOT EXISTS "${${dir}}/CMakeLists.txt")
    message(FATAL_ERROR "Android build: set ${dir} to the library's source folder (now '${${dir}}')")
  endif()
endforeach()

# SDL2 as the shared libSDL2.so its Java activity loads; the others linked into libmain.so.
set(SDL_SHARED ON CACHE BOOL "" FORCE)
set(SDL_STATIC OFF CACHE BOOL "" FORCE)
set(SDL_TEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${SDL2_SOURCE_DIR} ${CMAKE_BINARY_DIR}/deps/SDL2)  # built by default: the APK packs it

set(BUILD_SHARED_LIBS OFF)
# Sound: our clips are made in memory as WAV; no decoder library is needed.
set(SDL2MIXER_VENDORED ON CACHE BOOL "" FORCE)
set(SDL2MIXER_SAMPLES OFF CACHE BOOL "" FORCE)
foreach(codec CMD FLAC MOD MP3 MIDI OPUS VORBIS)
  set(SDL2MIXER_${codec} OFF CACHE BOOL "" FORCE)
endforeach()
add_subdirectory(${SDL2_MIXER_SOURCE_DIR} ${CMAKE_BINARY_DIR}/deps/SDL2_mixer EXCLUDE_FROM_ALL)

set(SDL2TTF_VENDORED ON CACHE BOOL "" FORCE)   # FreeType from SDL_ttf's external/
set(SDL2TTF_HARFBUZZ OFF CACHE BOOL "" FORCE)
set(SDL2TTF_SAMPLES OFF CACHE BOOL "" FORCE)
add_subdirectory(${SDL2_TTF_SOURCE_DIR} ${CMAKE_BINARY_DIR}/deps/SDL2_ttf EXCLUDE_FROM_ALL)

# Pictures: PNG through SDL_image's own stb loader, saving through its built-in writer.
set(SDL2IMAGE_VENDORED OFF CACHE BOOL "" FORCE)
set(SDL2IMAGE_BACKEND_STB ON CACHE BOOL "" FORCE)
set(SDL2IMAGE_SAMPLES OFF CACHE BOOL "" FORCE)
foreach(format AVIF JPG JXL TIF WEBP)
  set(SDL2IMAGE_${format} OFF CACHE BOOL "" FORCE)
endforeach()
add_subdirectory(${SDL2_IMAGE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/deps/SDL2_image EXCLUDE_FROM_ALL)

set(BOX2D_BUILD_UNIT_TESTS OFF CACHE BOOL "" FORCE)
set(BOX2D_BUILD_TESTBED OFF CACHE BOOL "" FORCE)
set(BOX2D_BUILD_DOCS OFF CACHE BOOL "" FORCE)
add_subdirectory(${BOX2D_SOURCE_DIR} ${CMAKE_BINARY_DIR}/deps/box2d EXCLUDE_FROM_ALL)
if(NOT TARGET box2d::box2d)
  add_library(box2d::box2d ALIAS box2d)
endif()

set(JSON_BuildTests OFF CACHE BOOL "" FORCE)
add_subdirectory(${NLOHMANN_JSON_SOURCE_DIR} ${CMAKE_BINARY_DIR}/deps/json EXCLUDE_FROM_ALL)

set(CLI11_BUILD_TESTS OFF CACHE BOOL "" FORCE)
set(CLI11_BUILD_EXAMPLES OFF CACHE BOOL "" FORCE)
set(CLI11_BUILD_DOCS OFF CACHE BOOL "" FORCE)
add_subdirectory(${CLI11_SOURCE_DIR} ${CMAKE_BINARY_DIR}/deps/CLI11 EXCLUDE_FROM_ALL)

foreach(target CLI11::CLI11 SDL2::SDL2 SDL2_mixer::SDL2_mixer SDL2_ttf::SDL2_ttf SDL2_image::SDL2_image
               nlohmann_json::nlohmann_json)
  if(NOT TARGET ${target})
    message(FATAL_ERROR "Android build: the source folders gave no target ${target}")
  endif()
endforeach()
