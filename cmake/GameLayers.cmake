# brezal_game_library(NAME [FOLDERS folder...] [USES layer...])
#
# Makes the static library brezal_NAME from the sources of game/<folder> (the folder NAME when no
# FOLDERS are given), linked to the game layers it USES and to common/ and platform/. A build-time
# check refuses any include of a game folder that is neither its own nor one of its layers, and any
# SDL, OpenGL, OpenAL or FFmpeg header.
set(BREZAL_LAYER_CHECK ${CMAKE_CURRENT_LIST_DIR}/CheckGameLayer.cmake)

function(brezal_game_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "FOLDERS;USES")
  if(NOT arg_FOLDERS)
    set(arg_FOLDERS ${name})
  endif()

  set(sources)
  set(checked)
  foreach(folder IN LISTS arg_FOLDERS)
    file(GLOB folder_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
    file(GLOB folder_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp
         ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.h)
    list(REMOVE_ITEM folder_sources ${CMAKE_CURRENT_SOURCE_DIR}/shell/main.cpp)
    list(APPEND sources ${folder_sources})
    list(APPEND checked ${folder_files})
  endforeach()

  # The folders a file of this library may include: its own and those of the layers it uses.
  set(allowed ${arg_FOLDERS})
  foreach(layer IN LISTS arg_USES)
    get_property(layer_folders GLOBAL PROPERTY BREZAL_LAYER_FOLDERS_${layer})
    list(APPEND allowed ${layer_folders})
  endforeach()
  list(REMOVE_DUPLICATES allowed)
  set_property(GLOBAL PROPERTY BREZAL_LAYER_FOLDERS_${name} ${allowed})

  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${name}.layer-checked)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DLAYER=${name} "-DALLOWED=${allowed}" "-DFILES=${checked}"
            -DROOT=${PROJECT_SOURCE_DIR} -DSTAMP=${stamp} -P ${BREZAL_LAYER_CHECK}
    DEPENDS ${checked} ${BREZAL_LAYER_CHECK}
    COMMENT "Checking the includes of the ${name} layer"
    VERBATIM)

  add_library(brezal_${name} STATIC ${sources} ${stamp})
  target_include_directories(brezal_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(brezal_${name} PUBLIC brezal_platform brezal_common)
  foreach(layer IN LISTS arg_USES)
    target_link_libraries(brezal_${name} PUBLIC brezal_${layer})
  endforeach()
endfunction()
