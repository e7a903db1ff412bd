# SPDX-License-Identifier: GPL-3.0-or-later
# cmake -DINPUT=FILE -DOUTPUT=HEADER -DNAME=IDENTIFIER -P EmbedText.cmake
# Writes HEADER with FILE's bytes as one string literal, `inline constexpr char NAME[]`, so a
# data file can be compiled into the program and stay its one source of truth. Every byte is
# written as a hexadecimal escape: any file content makes a valid literal.
foreach(variable INPUT OUTPUT NAME)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "EmbedText.cmake needs -D${variable}=...")
    endif()
endforeach()

file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${hex}")
# One line of the file, one line of the literal.
string(REPLACE "\\x0a" "\\x0a\"\n    \"" lines "${escaped}")
get_filename_component(source_name "${INPUT}" NAME)
set(content "// Generated from ${source_name} by cmake/EmbedText.cmake; do not edit.\n")
string(APPEND content "#pragma once\n\ninline constexpr char ${NAME}[] =\n    \"${lines}\";\n")
# Written only when it changed, so a rebuild compiles nothing more than it must.
if(EXISTS "${OUTPUT}")
    file(READ "${OUTPUT}" old)
    if(old STREQUAL content)
        return()
    endif()
endif()
file(WRITE "${OUTPUT}" "${content}")
