# Installing and packaging: the game and the level verifier, their content under
# share/topple, the desktop entry, the icon theme's PNGs and the AppStream metainfo; `cpack`
# (`make package`) turns the same install into a .deb. Also the tests of the game as a desktop
# program: the install, the package, and the real window on an X server.

include(GNUInstallDirs)

set(TOPPLE_APP_ID io.github.topple.Topple)
set(TOPPLE_INSTALL_CONTENT_DIR ${CMAKE_INSTALL_DATADIR}/topple/content)

# The game finds content/ relative to its own binary first, then in the install prefix.
file(RELATIVE_PATH TOPPLE_CONTENT_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_PREFIX}/${TOPPLE_INSTALL_CONTENT_DIR})
set_property(SOURCE ${CMAKE_SOURCE_DIR}/src/engine/Resources.cpp APPEND PROPERTY COMPILE_DEFINITIONS
             TOPPLE_CONTENT_FROM_BIN="${TOPPLE_CONTENT_FROM_BIN}"
             TOPPLE_INSTALL_CONTENT="${CMAKE_INSTALL_PREFIX}/${TOPPLE_INSTALL_CONTENT_DIR}")

# The icon (src/art/AppIcon.*, drawn from the sprites' recipes) as the hicolor PNGs, through a
# small build-time tool; the window draws the same picture at run time.
add_executable(topple-icons ${CMAKE_SOURCE_DIR}/app/topple-icons.cpp)
target_link_libraries(topple-icons PRIVATE topple_game topple_engine)
set(TOPPLE_ICON_DIR ${CMAKE_BINARY_DIR}/icons/hicolor)
set(TOPPLE_ICON_SIZES 48 64 128 256 512)
set(TOPPLE_ICON_FILES)
foreach(size ${TOPPLE_ICON_SIZES})
  list(APPEND TOPPLE_ICON_FILES ${TOPPLE_ICON_DIR}/${size}x${size}/apps/topple.png)
endforeach()
add_custom_command(OUTPUT ${TOPPLE_ICON_FILES}
  COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=dummy $<TARGET_FILE:topple-icons> ${TOPPLE_ICON_DIR}
  DEPENDS topple-icons
  COMMENT "Drawing the icon theme's PNGs")
add_custom_target(topple_icons ALL DEPENDS ${TOPPLE_ICON_FILES})

configure_file(${CMAKE_CURRENT_LIST_DIR}/${TOPPLE_APP_ID}.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/${TOPPLE_APP_ID}.metainfo.xml @ONLY)

install(TARGETS topple RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS topple-levels RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/content/ DESTINATION ${TOPPLE_INSTALL_CONTENT_DIR}
        PATTERN "*.py" EXCLUDE PATTERN "__pycache__" EXCLUDE)
# The fonts the game ships, which the build copies into its own content folder.
install(DIRECTORY ${CMAKE_BINARY_DIR}/content/fonts DESTINATION ${TOPPLE_INSTALL_CONTENT_DIR} OPTIONAL)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/${TOPPLE_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/${TOPPLE_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${TOPPLE_ICON_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)

# The .deb: dependencies from the binaries' shared libraries (dpkg-shlibdeps), plus the font
# the text falls back to, plus the libraries the game loads at run time, which dpkg-shlibdeps
# cannot see (the oldest versions with every function it uses).
# `make install` and cpack build only what they install, not every test and benchmark.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME topple)
set(CPACK_PACKAGE_VENDOR "Topple")
set(CPACK_PACKAGE_CONTACT "Topple developers <topple@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Slingshot physics game: knock the bottles off their platforms")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, fontconfig")
if(TOPPLE_LOAD_MEDIA_LATE)
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libsdl2-mixer-2.0-0 (>= 2.6.0), libsdl2-image-2.0-0 (>= 2.0.5)")
endif()
# The summary is the description's first line; this is its body.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Each level shows bottles standing on platforms and a slingshot at the side of
the screen. Drag back, watch the dotted flight preview and let go: the ball
knocks the bottles over. Sixty levels, laid out for any screen.")
include(CPack)

# The install and the package, each checked by installing it and playing the installed game.
if(TOPPLE_TESTS)
  enable_testing()
  foreach(mode install deb)
    add_test(NAME packaging_${mode} COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/test-install.sh ${mode} ${CMAKE_BINARY_DIR})
    # Seconds in an ordinary build; a sanitizer build plays the installed game far slower.
    set_tests_properties(packaging_${mode} PROPERTIES LABELS packaging TIMEOUT 300
                         ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy")
  endforeach()
  # Both install from the same build folder, and cpack stages its own copy: one at a time.
  set_tests_properties(packaging_install packaging_deb PROPERTIES RESOURCE_LOCK topple_install)
  # The game must not name the libraries it loads late among those loaded before main.
  if(TOPPLE_LOAD_MEDIA_LATE)
    add_test(NAME topple_links_no_media_libs
             COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check-needed.sh $<TARGET_FILE:topple> libSDL2_mixer libSDL2_image)
  endif()
  # The real window on a bare X server: fullscreen without a window manager, and its memory.
  add_test(NAME window_fullscreen_xvfb COMMAND bash ${CMAKE_SOURCE_DIR}/tests/window/fullscreen_test.sh
           $<TARGET_FILE:topple>)
  set_tests_properties(window_fullscreen_xvfb PROPERTIES LABELS window TIMEOUT 150 SKIP_RETURN_CODE 77)
endif()
