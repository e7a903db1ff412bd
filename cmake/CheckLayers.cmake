# SPDX-License-Identifier: GPL-3.0-or-later
# The layering of the source folders: every include and link arrow follows the table below,
# the folders that build with the standard library alone use no Qt, and no widget file speaks
# to the keyboard. A script, so that it needs nothing but CMake:
#
#   cmake [-DQ804_SOURCE_ROOT=<tree>] -P cmake/CheckLayers.cmake
#
# Lists every offence on a line of its own beginning with "layering: " and fails when there
# is one. The tree defaults to the one this script sits in.

cmake_minimum_required(VERSION 3.25)

# What model/ and lighting/ may not include although they use the device layer: they are data
# and codecs and read the keyboard's wire layouts (wire_layout.h, lighting_record.h), but the
# transfers, the service, the link, the backend and the trace belong to the session.
set(Q804_KEYBOARD_IO
    "-device/transfer_engine.h -device/hid_service.h -device/device_link.h -device/backend.h"
    "-device/wire_trace.h -device/hidapi/")
list(JOIN Q804_KEYBOARD_IO " " Q804_KEYBOARD_IO)

# The layers. A file belongs to the layer of the deepest folder listed that holds it; folders
# not listed (tests/, bench/, fuzz/, ...) are not checked. A row names the layer, its kind
# ("std": the standard library alone; "qt": Qt as well), its folders and, after the ":", the
# layers its files may include and its libraries may link; its own always, nothing else. A
# "-PATH" after them takes back one header (a folder when it ends in "/") of a layer allowed.
# The comments say why an arrow that is not plain downward is there.
set(Q804_LAYERS
    # layer       kind folders                : may use
    "common       std  common                 :"
    "foundation   std  foundation             : common"
    "lang         std  lang                   : common foundation"
    # The hidapi backend is the device layer's own: device/backend_hidapi.cpp makes it.
    "device       std  device device/hidapi   : common"
    "device-sim   std  device/sim             : common device"
    "model        std  model                  : common foundation lang device ${Q804_KEYBOARD_IO}"
    "model-editor std  model/editor           : common lang model"
    "lighting     std  lighting               : common model device ${Q804_KEYBOARD_IO}"
    # The one door to the keyboard: it opens the service, the real one or the simulated one.
    "session      std  session                : common foundation lang device device-sim model model-editor lighting"
    # Reaches the keyboard through the session only: the session builds the service.
    "shell        std  shell                  : common foundation lang session"
    "cli          std  cli                    : common foundation lang model model-editor lighting session"
    "skin-layout  std  ui/skin/layout         : common"
    "skin         qt   ui/skin                : common skin-layout"
    # The program's icon, drawn by the running program and painted into the desktop's icon
    # files by the skin generator, which the product never uses.
    "art          qt   ui/art                 :"
    "skingen      qt   tools/skingen          : common skin-layout skin art"
    # The assignment editor calls the session for what the keyboard holds.
    "editors      qt   ui/editors             : common foundation lang model model-editor session skin-layout skin"
    "main-window  qt   ui/main                : common foundation lang model model-editor lighting session shell skin-layout skin editors art"
    "app          qt   app                    : common shell main-window"
)
# Whatever the table allows, no file under the first folder uses anything of the second: the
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
    if(NOT row MATCHES "^([^:]*):(.*)$")
        message(FATAL_ERROR "layering: the row '${row}' has no ':' before what it may use")
    endif()
    set(uses "${CMAKE_MATCH_2}")
    string(STRIP "${CMAKE_MATCH_1}" fields)
    string(REGEX REPLACE "[ \t]+" ";" fields "${fields}")
    list(POP_FRONT fields name kind)
    if(NOT kind MATCHES "^(std|qt)$")
        message(FATAL_ERROR "layering: layer '${name}' is neither std nor qt")
    endif()
    if(fields STREQUAL "")
        message(FATAL_ERROR "layering: layer '${name}' names no folder")
    endif()
    list(APPEND layer_names "${name}")
    set(layer_kind_${name} ${kind})
    foreach(folder IN LISTS fields)
        if(DEFINED folder_layer_${folder})
            message(FATAL_ERROR "layering: folder '${folder}' is in two layers")
        endif()
        list(APPEND layer_folders "${folder}")
        set(folder_layer_${folder} "${name}")
    endforeach()
    string(STRIP "${uses}" uses)
    set(layer_uses_${name} "")
    set(layer_except_${name} "")
    if(NOT uses STREQUAL "")
        string(REGEX REPLACE "[ \t]+" ";" uses "${uses}")
        foreach(used IN LISTS uses)
            if(used MATCHES "^-(.+)$")
                list(APPEND layer_except_${name} "${CMAKE_MATCH_1}")
            else()
                list(APPEND layer_uses_${name} "${used}")
            endif()
        endforeach()
    endif()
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

# A table that contradicts itself would let faults through unseen: every layer a row names
# exists, no std layer uses a qt one, and every header a row takes back lies in a layer the
# row allows.
foreach(name IN LISTS layer_names)
    foreach(used IN LISTS layer_uses_${name})
        if(NOT DEFINED layer_kind_${used})
            message(FATAL_ERROR "layering: layer '${name}' uses an unknown layer '${used}'")
        endif()
        if(layer_kind_${name} STREQUAL "std" AND layer_kind_${used} STREQUAL "qt")
            message(FATAL_ERROR "layering: the std layer '${name}' uses the qt layer '${used}'")
        endif()
    endforeach()
    foreach(path IN LISTS layer_except_${name})
        q804_layer_of("${path}" owner)
        if(NOT owner IN_LIST layer_uses_${name})
            message(FATAL_ERROR
                    "layering: layer '${name}' takes back '${path}', which no layer it uses holds")
        endif()
    endforeach()
endforeach()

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
        return()
    endif()
    if(from STREQUAL to)
        return()
    endif()
    if(NOT to IN_LIST layer_uses_${from})
        set(${out} "${from} may not use ${to}" PARENT_SCOPE)
        return()
    endif()
    foreach(path IN LISTS layer_except_${from})
        if(path MATCHES "/$")
            string(FIND "${to_path}" "${path}" at)
        elseif(to_path STREQUAL path)
            set(at 0)
        else()
            set(at -1)
        endif()
        if(at EQUAL 0)
            set(${out} "${from} may not use ${path}" PARENT_SCOPE)
            return()
        endif()
    endforeach()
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

# Each q804_* library lives where its first source lies (one build file may define libraries
# of several layers, such as the device's and the simulator's), or else where the build file
# that defines it lies.
set(source_pattern "[^ \t\r\n)]+\\.(h|hh|hpp|hxx|c|cc|cpp|cxx)")
foreach(build_file IN LISTS build_files)
    get_filename_component(build_dir "${build_file}" DIRECTORY)
    file(READ "${root}/${build_file}" text)
    string(REGEX REPLACE "#[^\n]*" "" text "${text}")
    set(text_of_${build_file} "${text}")
    string(REGEX MATCHALL "(q804_core_library|add_library)\\([ \t\r\n]*q804_[A-Za-z0-9_]+[^)]*"
           definitions "${text}")
    foreach(definition IN LISTS definitions)
        string(REGEX REPLACE "^[^(]*\\([ \t\r\n]*" "" definition "${definition}")
        string(REGEX REPLACE "[ \t\r\n]+" ";" arguments "${definition}")
        list(POP_FRONT arguments library)
        set(library_home_${library} "${build_file}")
        foreach(argument IN LISTS arguments)
            if(argument MATCHES "^${source_pattern}$")
                set(library_home_${library} "${build_dir}/${argument}")
                break()
            endif()
        endforeach()
    endforeach()
endforeach()

foreach(build_file IN LISTS build_files)
    string(REGEX MATCHALL "target_link_libraries\\([^)]*\\)" links "${text_of_${build_file}}")
    foreach(link IN LISTS links)
        string(REGEX REPLACE "^target_link_libraries\\(|\\)$" "" arguments "${link}")
        string(STRIP "${arguments}" arguments)
        string(REGEX REPLACE "[ \t\r\n]+" ";" arguments "${arguments}")
        list(POP_FRONT arguments linking)
        set(linking_home "${build_file}")
        if(DEFINED library_home_${linking})
            set(linking_home "${library_home_${linking}}")
        endif()
        q804_layer_of("${linking_home}" layer)
        foreach(linked IN LISTS arguments)
            if(linked MATCHES "^Qt[0-9]*::" AND layer_kind_${layer} STREQUAL "std")
                q804_report("${build_file}: ${linking} links ${linked} (Qt in the std layer ${layer})")
            elseif(DEFINED library_home_${linked})
                q804_offence("${linking_home}" "${library_home_${linked}}" why)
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
