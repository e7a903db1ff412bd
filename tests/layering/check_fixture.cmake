# The layering check run on a small tree holding one fault of each kind beside files that
# break nothing: it must fail and list exactly the faults.
#
#   cmake -DQ804_CHECK=<CheckLayers.cmake> -P tests/layering/check_fixture.cmake

cmake_minimum_required(VERSION 3.25)

set(expected
    "cli/CMakeLists.txt: q804_fx_cli links q804_fx_shell"
    "cli/sideways.h: includes \"shell/log.h\""
    "common/CMakeLists.txt: q804_fx_common links Qt6::Core"
    "common/CMakeLists.txt: q804_fx_common links q804_fx_model"
    "common/upward.h: includes \"model/store.h\""
    "device/sim/up.h: includes \"../../model/store.h\""
    "model/uses_editor.h: includes \"model/editor/page.h\""
    "session/qt_leak.h: includes <QString>"
    "session/qt_leak.h: includes <qtcoreglobal.h>"
    "ui/main/CMakeLists.txt: q804_fx_window links q804_fx_device"
    "ui/main/window.h: includes \"device/sim/relative.h\""
    "ui/skin/layout/upward.h: includes \"ui/skin/button.h\""
)

if(NOT Q804_CHECK)
    get_filename_component(Q804_CHECK "${CMAKE_CURRENT_LIST_DIR}/../../cmake/CheckLayers.cmake"
                           ABSOLUTE)
endif()
execute_process(
    COMMAND "${CMAKE_COMMAND}" "-DQ804_SOURCE_ROOT=${CMAKE_CURRENT_LIST_DIR}/fixture"
            -P "${Q804_CHECK}"
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)

string(REGEX MATCHALL "layering: [^\n]*" lines "${output}")
set(found "")
foreach(line IN LISTS lines)
    # The reason in brackets is for people; the file and the arrow are what must match.
    string(REGEX REPLACE "^layering: | \\([^)]*\\)$" "" line "${line}")
    list(APPEND found "${line}")
endforeach()
list(SORT found)
list(SORT expected)

if(result EQUAL 0)
    message(FATAL_ERROR "The check passed a tree with faults:\n${output}")
endif()
if(NOT found STREQUAL expected)
    list(JOIN expected "\n  " expected_text)
    list(JOIN found "\n  " found_text)
    message(FATAL_ERROR
            "Expected:\n  ${expected_text}\nFound:\n  ${found_text}\nOutput:\n${output}")
endif()
