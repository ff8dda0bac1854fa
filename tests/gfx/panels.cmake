# Tests of the game's device set-up, screenshots, the panel engine, bitmap fonts and the font tool.
# Included by this folder's CMakeLists.txt; paths are relative to this file.
set(_panels_dir ${CMAKE_CURRENT_LIST_DIR})

add_library(brezal_panels_test_support STATIC
  ${_panels_dir}/panels_log_rows.cpp
  ${_panels_dir}/panels_fixture.cpp)
target_include_directories(brezal_panels_test_support PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(brezal_panels_test_support PUBLIC brezal_engine brezal_test_support GTest::gtest)

brezal_add_test(NAME test_devicesetup LABEL gfx
  SOURCES
    ${_panels_dir}/devicesetup_test.cpp
    ${_panels_dir}/devicesetup_screenshot_test.cpp
    ${_panels_dir}/devicesetup_gl_test.cpp
  LIBS brezal_panels_test_support SDL2::SDL2)

brezal_add_test(NAME test_panels LABEL gfx
  SOURCES
    ${_panels_dir}/panels_test.cpp
    ${_panels_dir}/panels_font_file_test.cpp
    ${_panels_dir}/panels_pixel_test.cpp
    ${_panels_dir}/panels_font_tool_test.cpp
  LIBS brezal_panels_test_support brezal_tools)
