# SPDX-License-Identifier: GPL-3.0-or-later
# The layering check run on a small tree holding one fault of each kind beside files that
# break nothing: upward and sideways arrows, a header a row takes back although its layer is
# allowed, product code using the tools, Qt in a standard-C++ layer, a widget using the
# device. It must fail and list exactly the faults: the allowed arrows planted beside them
# (cli to the session, the window and the skin generator to the icon art, model to the
# device's wire layout, lighting to the lighting record) stay quiet.
#
#   cmake -DQ804_CHECK=<CheckLayers.cmake> -P tests/layering/check_fixture.cmake

cmake_minimum_required(VERSION 3.25)

set(expected
    "cli/CMakeLists.txt: q804_fx_cli links q804_fx_shell"
    "cli/sideways.h: includes \"shell/log.h\""
    "cli/uses_device.h: includes \"device/link.h\""
    "cli/uses_device.h: includes \"device/sim/relative.h\""
    "common/CMakeLists.txt: q804_fx_common links Qt6::Core"
    "common/CMakeLists.txt: q804_fx_common links q804_fx_model"
    "common/upward.h: includes \"model/store.h\""
    "device/sim/up.h: includes \"../../model/store.h\""
    "lighting/CMakeLists.txt: q804_fx_lighting links q804_fx_device_sim"
    "lighting/record.h: includes \"device/hid_service.h\""
    "model/codec.h: includes \"device/hidapi/io.h\""
    "model/codec.h: includes \"device/transfer_engine.h\""
    "model/uses_editor.h: includes \"model/editor/page.h\""
    "session/qt_leak.h: includes <QString>"
    "session/qt_leak.h: includes <qtcoreglobal.h>"
    "shell/presence.h: includes \"device/link.h\""
    "ui/main/CMakeLists.txt: q804_fx_window links q804_fx_device"
    "ui/main/CMakeLists.txt: q804_fx_window links q804_fx_skin_painter"
    "ui/main/icon.h: includes \"tools/skingen/art.h\""
    "ui/main/window.h: includes \"device/sim/relative.h\""
    "ui/skin/layout/upward.h: includes \"ui/skin/button.h\""
    "ui/skin/sideways.h: includes \"cli/sideways.h\""
    "ui/skin/sideways.h: includes \"session/session.h\""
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
