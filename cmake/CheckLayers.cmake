# The layering of the source folders: include and link arrows run downward only, the folders
# that build with the standard library alone use no Qt, and no widget file speaks to the
# keyboard. A script, so that it needs nothing but CMake:
#
#   cmake [-DQ804_SOURCE_ROOT=<tree>] -P cmake/CheckLayers.cmake
#
# Lists every offence on a line of its own beginning with "layering: " and fails when there
# is one. The tree defaults to the one this script sits in.

cmake_minimum_required(VERSION 3.25)

# The layers, bottom up. A file belongs to the layer of the deepest folder listed that holds
# it. It may include headers of its own layer and of the layers listed before it, except the
# layers named after a "!". A "std" layer builds with the standard library alone, a "qt" one
# with Qt. Folders not listed (tests/, bench/, fuzz/, ...) are not checked.
set(Q804_LAYERS
    # layer        kind  folders                          may not use, although below
    "common        std   common"
    "foundation    std   foundation"
    "lang          std   lang"
    "device        std   device device/sim device/hidapi"
    "model         std   model"
    "model-editor  std   model/editor lighting"
    "session       std   session"
    "shell         std   shell"
    "cli           std   cli                              !shell"
    "skin-layout   std   ui/skin/layout"
    "skin          qt    ui/skin"
    "skingen       qt    tools/skingen"
    "editors       qt    ui/editors"
    "main-window   qt    ui/main"
    "app           qt    app"
)
# Whatever layers allow, no file under the first folder uses anything of the second: the
# windows reach the keyboard through the session only.
set(Q804_NO_DEVICE_FROM "ui")
set(Q804_DEVICE_FOLDER "device")

set(Q804_SOURCE_EXTENSIONS h hh hpp hxx inl ipp c cc cpp cxx)

if(NOT DEFINED Q804_SOURCE_ROOT)
    get_filename_component(Q804_SOURCE_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
endif()
get_filename_component(root "${Q804_SOURCE_ROOT}" ABSOLUTE)
if(NOT IS_DIRECTORY "${root}")
    message(FATAL_ERROR "layering: no source tree at '${root}'")
endif()

# --- The table ------------------------------------------------------------------------------

set(layer_names "")
set(layer_folders "")
foreach(row IN LISTS Q804_LAYERS)
    string(REGEX REPLACE "[ \t]+" ";" fields "${row}")
    list(POP_FRONT fields name kind)
    if(NOT kind MATCHES "^(std|qt)$")
        message(FATAL_ERROR "layering: layer '${name}' is neither std nor qt")
    endif()
    list(LENGTH layer_names rank)
    list(APPEND layer_names "${name}")
    set(layer_rank_${name} ${rank})
    set(layer_kind_${name} ${kind})
    set(layer_bans_${name} "")
    foreach(field IN LISTS fields)
        if(field MATCHES "^!(.+)$")
            list(APPEND layer_bans_${name} "${CMAKE_MATCH_1}")
        else()
            list(APPEND layer_folders "${field}")
            set(folder_layer_${field} "${name}")
        endif()
    endforeach()
endforeach()
foreach(name IN LISTS layer_names)
    foreach(banned IN LISTS layer_bans_${name})
        if(NOT DEFINED layer_rank_${banned})
            message(FATAL_ERROR "layering: layer '${name}' bans an unknown layer '${banned}'")
        endif()
    endforeach()
endforeach()

# The layer of a path relative to the tree: that of the deepest listed folder holding it;
# empty when none does.
function(q804_layer_of path out)
    set(best "")
    set(best_length 0)
    foreach(folder IN LISTS layer_folders)
        string(FIND "${path}" "${folder}/" at)
        string(LENGTH "${folder}" length)
        if(at EQUAL 0 AND length GREATER best_length)
            set(best "${folder_layer_${folder}}")
            set(best_length ${length})
        endif()
    endforeach()
    set(${out} "${best}" PARENT_SCOPE)
endfunction()

function(q804_is_under path folder out)
    string(FIND "${path}" "${folder}/" at)
    if(at EQUAL 0)
        set(${out} TRUE PARENT_SCOPE)
    else()
        set(${out} FALSE PARENT_SCOPE)
    endif()
endfunction()

# Why a file at from_path may not use what lies at to_path; empty when it may.
function(q804_offence from_path to_path out)
    set(${out} "" PARENT_SCOPE)
    q804_layer_of("${from_path}" from)
    q804_layer_of("${to_path}" to)
    if(from STREQUAL "" OR to STREQUAL "")
        return()
    endif()
    q804_is_under("${from_path}" "${Q804_NO_DEVICE_FROM}" from_widgets)
    q804_is_under("${to_path}" "${Q804_DEVICE_FOLDER}" to_device)
    if(from_widgets AND to_device)
        set(${out} "nothing under ${Q804_NO_DEVICE_FROM}/ uses ${Q804_DEVICE_FOLDER}/"
            PARENT_SCOPE)
    elseif(layer_rank_${to} GREATER layer_rank_${from})
        set(${out} "${to} is above ${from}" PARENT_SCOPE)
    elseif(to IN_LIST layer_bans_${from})
        set(${out} "${from} may not use ${to}" PARENT_SCOPE)
    endif()
endfunction()

set(offences "")
macro(q804_report line)
    list(APPEND offences "${line}")
endmacro()

# --- Includes -------------------------------------------------------------------------------

set(patterns "")
foreach(folder IN LISTS layer_folders)
    foreach(extension IN LISTS Q804_SOURCE_EXTENSIONS)
        list(APPEND patterns "${root}/${folder}/*.${extension}")
    endforeach()
endforeach()
file(GLOB_RECURSE sources LIST_DIRECTORIES false RELATIVE "${root}" ${patterns})
list(REMOVE_DUPLICATES sources)
list(SORT sources)

foreach(source IN LISTS sources)
    q804_layer_of("${source}" layer)
    get_filename_component(source_dir "${source}" DIRECTORY)
    file(STRINGS "${root}/${source}" lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS lines)
        if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]+)([>\"])")
            continue()
        endif()
        set(spelled "${CMAKE_MATCH_1}${CMAKE_MATCH_2}${CMAKE_MATCH_3}")
        set(header "${CMAKE_MATCH_2}")
        if(CMAKE_MATCH_1 STREQUAL "<" AND header MATCHES "^(Q|qt)")
            if(layer_kind_${layer} STREQUAL "std")
                q804_report("${source}: includes ${spelled} (Qt in the std layer ${layer})")
            endif()
            continue()
        endif()
        # Headers are named from the tree's root; a name that is not found there is taken
        # from the including file's folder.
        if(EXISTS "${root}/${header}" OR NOT EXISTS "${root}/${source_dir}/${header}")
            get_filename_component(resolved "${root}/${header}" ABSOLUTE)
        else()
            get_filename_component(resolved "${root}/${source_dir}/${header}" ABSOLUTE)
        endif()
        file(RELATIVE_PATH target "${root}" "${resolved}")
        q804_offence("${source}" "${target}" why)
        if(NOT why STREQUAL "")
            q804_report("${source}: includes ${spelled} (${why})")
        endif()
    endforeach()
endforeach()

# --- Links ----------------------------------------------------------------------------------

set(build_files "")
foreach(folder IN LISTS layer_folders)
    if(EXISTS "${root}/${folder}/CMakeLists.txt")
        list(APPEND build_files "${folder}/CMakeLists.txt")
    endif()
endforeach()
list(REMOVE_DUPLICATES build_files)

# Each q804_* library lives where the build file that defines it lies.
foreach(build_file IN LISTS build_files)
    file(READ "${root}/${build_file}" text)
    string(REGEX REPLACE "#[^\n]*" "" text "${text}")
    set(text_of_${build_file} "${text}")
    string(REGEX MATCHALL "(q804_core_library|add_library)\\([ \t\r\n]*q804_[A-Za-z0-9_]+"
           definitions "${text}")
    foreach(definition IN LISTS definitions)
        string(REGEX REPLACE ".*\\([ \t\r\n]*" "" library "${definition}")
        set(library_home_${library} "${build_file}")
    endforeach()
endforeach()

foreach(build_file IN LISTS build_files)
    q804_layer_of("${build_file}" layer)
    string(REGEX MATCHALL "target_link_libraries\\([^)]*\\)" links "${text_of_${build_file}}")
    foreach(link IN LISTS links)
        string(REGEX REPLACE "^target_link_libraries\\(|\\)$" "" arguments "${link}")
        string(STRIP "${arguments}" arguments)
        string(REGEX REPLACE "[ \t\r\n]+" ";" arguments "${arguments}")
        list(POP_FRONT arguments linking)
        foreach(linked IN LISTS arguments)
            if(linked MATCHES "^Qt[0-9]*::" AND layer_kind_${layer} STREQUAL "std")
                q804_report("${build_file}: ${linking} links ${linked} (Qt in the std layer ${layer})")
            elseif(DEFINED library_home_${linked})
                q804_offence("${build_file}" "${library_home_${linked}}" why)
                if(NOT why STREQUAL "")
                    q804_report("${build_file}: ${linking} links ${linked} (${why})")
                endif()
            endif()
        endforeach()
    endforeach()
endforeach()

# --- Verdict --------------------------------------------------------------------------------

list(LENGTH offences count)
if(count GREATER 0)
    foreach(offence IN LISTS offences)
        message(NOTICE "layering: ${offence}")
    endforeach()
    message(FATAL_ERROR "${count} include or link arrow(s) break the layering")
endif()
list(LENGTH sources checked)
message(STATUS "layering: ${checked} files follow the layers")
