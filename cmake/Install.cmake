# What `cmake --install` lays out and `cpack -G DEB` packs:
#   bin/                          brezal, brezal-setup, brezal-tool
#   share/brezal/                 the demo episode, built by brezal-tool demo during the build
#   share/applications/           the desktop entry
#   share/icons/hicolor/NxN/apps/ the icon, drawn by brezal-tool icon at 64, 128 and 256
#   share/metainfo/               the AppStream description
#   share/man/man1, man6          the manual pages
#   share/doc/brezal/             the README
# The game finds the episode as share/brezal beside its own bin/, wherever the prefix is.
include(GNUInstallDirs)

set(BREZAL_APP_ID org.brezal.Brezal)
set(BREZAL_DEMO_DIR ${CMAKE_BINARY_DIR}/demo)

# The demo episode (the data folder scripts/play plays in too). brezal-tool rebuilds only what
# changed; the stamp makes the build run it again only when the tool or the content changes.
# Under the sanitizers the tool's run is checked for everything but leaks (the GL driver's own
# allocations show as leaks of an unknown module, as in scripts/test).
file(GLOB_RECURSE brezal_content_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/content/*)
set(brezal_tool_env)
if(BREZAL_SANITIZE)
  set(brezal_tool_env ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0)
endif()
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/demo.stamp
  COMMAND ${brezal_tool_env} $<TARGET_FILE:brezal-tool> demo -o ${BREZAL_DEMO_DIR} > ${CMAKE_BINARY_DIR}/demo.log
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/demo.stamp
  DEPENDS brezal-tool ${brezal_content_files}
  COMMENT "Building the demo episode into ${BREZAL_DEMO_DIR}"
  VERBATIM)
add_custom_target(demo_episode ALL DEPENDS ${CMAKE_BINARY_DIR}/demo.stamp)

set(icon_files)
foreach(size 64 128 256)
  set(icon ${CMAKE_BINARY_DIR}/icons/${size}x${size}/${BREZAL_APP_ID}.png)
  add_custom_command(
    OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
    COMMAND brezal-tool icon -o ${icon} --size ${size}
    DEPENDS brezal-tool
    VERBATIM)
  list(APPEND icon_files ${icon})
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(brezal_icons ALL DEPENDS ${icon_files})

configure_file(${PROJECT_SOURCE_DIR}/dist/${BREZAL_APP_ID}.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/dist/${BREZAL_APP_ID}.metainfo.xml @ONLY)
foreach(page brezal.6 brezal-setup.6 brezal-tool.1)
  configure_file(${PROJECT_SOURCE_DIR}/dist/man/${page} ${CMAKE_BINARY_DIR}/dist/man/${page} @ONLY)
  string(REGEX REPLACE ".*\\." "" section ${page})
  install(FILES ${CMAKE_BINARY_DIR}/dist/man/${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()

install(TARGETS brezal brezal-setup brezal-tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The episode without whatever a portable game left in the folder.
install(DIRECTORY ${BREZAL_DEMO_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/brezal
  PATTERN setup.dat EXCLUDE
  PATTERN scores.dat EXCLUDE
  PATTERN gamelog.html EXCLUDE
  PATTERN brezal.cfg EXCLUDE
  PATTERN Screenshots EXCLUDE
  PATTERN saves EXCLUDE
  PATTERN ".brezal-write-test-*" EXCLUDE)
# The episode's text sources, so that an installed brezal-tool can build it again (its default
# content folder where the source tree is gone).
install(DIRECTORY ${PROJECT_SOURCE_DIR}/content/ DESTINATION ${CMAKE_INSTALL_DATADIR}/brezal/content)
install(FILES ${PROJECT_SOURCE_DIR}/dist/${BREZAL_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/dist/${BREZAL_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/brezal)

# The Debian package: brezal_<version>_<arch>.deb, installed under /usr, its library
# dependencies found by dpkg-shlibdeps, plus Mesa's GL driver that the game loads at run time.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brezal)
set(CPACK_PACKAGE_VENDOR "The Brezal developers")
set(CPACK_PACKAGE_CONTACT "The Brezal developers <brezal@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "first-person action game with its own 3D engine")
set(CPACK_PACKAGE_DESCRIPTION "Brezal is a first-person action game: lightmapped levels, scripted enemies, a shop\n\
between levels and score screens. It comes with a generated demo episode, a settings\n\
dialog (brezal-setup) and a level toolkit (brezal-tool).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1-mesa-dri, libglx-mesa0")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libegl-mesa0")
include(CPack)
