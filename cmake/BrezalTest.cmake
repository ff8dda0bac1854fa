# brezal_add_test(NAME <exe> LABEL <area> SOURCES <files...> [LIBS <libs...>])
# One GoogleTest executable, registered with CTest under its area label.
find_package(GTest REQUIRED)

function(brezal_add_test)
  cmake_parse_arguments(T "" "NAME;LABEL" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set_tests_properties(${T_NAME} PROPERTIES
    LABELS ${T_LABEL}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;QT_QPA_PLATFORM=offscreen;ALSOFT_DRIVERS=null;LIBGL_ALWAYS_SOFTWARE=1")
endfunction()
