# SPDX-License-Identifier: GPL-3.0-or-later
# Flags for the project's own targets. Third-party code (GoogleTest, Qt headers) is not
# held to -Werror.
function(q804_target_flags target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                             -Wno-sign-conversion -Wnon-virtual-dtor
                                             -Wold-style-cast -Werror)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        # g++ 12 reports false overlaps inside std::string at -O2 and above (GCC bug 105651).
        target_compile_options(${target} PRIVATE -Wno-restrict)
    endif()
    if(Q804_SANITIZE)
        target_compile_options(${target} PRIVATE -fsanitize=${Q804_SANITIZE}
                                                 -fno-omit-frame-pointer
                                                 -fno-sanitize-recover=all)
        target_link_options(${target} PRIVATE -fsanitize=${Q804_SANITIZE})
    endif()
    if(Q804_BUILD_FUZZERS)
        # Coverage for the fuzzers reaches into every library they link.
        target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
    endif()
endfunction()

# Precompiled headers, one set per kind of target, compiled once and reused by every target of
# the kind: GoogleTest's and Qt's headers take a good part of each test file's and each window
# file's compile time. Reusing needs the same compile options, which targets of one kind have.
#   tests     the core tests: GoogleTest and the standard library
#   qt        the Qt libraries: Qt Widgets and the standard library
#   qt-tests  the window tests and their rigs: both (not Qt Test, whose headers depend on the
#             folder of the test program)
set(Q804_STD_PRECOMPILED <algorithm> <array> <filesystem> <functional> <map> <memory> <optional>
                         <span> <string> <string_view> <vector>)
set(Q804_QT_PRECOMPILED <QtCore/QString> <QtCore/QTimer> <QtGui/QImage> <QtGui/QPainter>
                        <QtWidgets/QApplication> <QtWidgets/QWidget>)
function(q804_precompiled_headers target kind)
    if(NOT Q804_PRECOMPILED_HEADERS)
        return()
    endif()
    set(holder q804_precompiled_${kind})
    if(NOT TARGET ${holder})
        add_library(${holder} OBJECT ${PROJECT_SOURCE_DIR}/cmake/precompiled_headers.cpp)
        q804_target_flags(${holder})
        set(headers ${Q804_STD_PRECOMPILED})
        if(kind MATCHES "tests")
            target_link_libraries(${holder} PRIVATE GTest::gtest)
            q804_test_code(${holder})
            list(APPEND headers <gtest/gtest.h>)
        endif()
        if(kind MATCHES "qt")
            target_link_libraries(${holder} PRIVATE Qt6::Widgets Qt6::Gui)
            list(APPEND headers ${Q804_QT_PRECOMPILED})
        endif()
        target_precompile_headers(${holder} PRIVATE ${headers})
    endif()
    target_precompile_headers(${target} REUSE_FROM ${holder})
    if(kind MATCHES "tests")
        q804_test_code(${target})
    endif()
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        # g++ quietly compiles without a header it cannot use; this makes that an error.
        target_compile_options(${target} PRIVATE -Winvalid-pch)
        if(kind MATCHES "tests" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
            # With the standard headers precompiled, g++ 12 reports its false out-of-bounds
            # copies inside std::string (the kin of GCC bug 105651 above) in the tests'
            # string building.
            target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overflow)
        endif()
    endif()
endfunction()

# How test code compiles: told where the sources and the built programs are, and at -O1 in the
# optimised builds. The code under test keeps its own optimisation; the test files, whose
# GoogleTest macros the optimiser works hardest on, compile in two thirds of the time.
function(q804_test_code target)
    target_compile_definitions(${target} PRIVATE
        Q804_SOURCE_DIR="${PROJECT_SOURCE_DIR}" Q804_RUNTIME_DIR="${Q804_RUNTIME_DIR}")
    target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Release,MinSizeRel>:-O1>)
endfunction()

# A core library: standard C++ only, never Qt.
function(q804_core_library target)
    add_library(${target} STATIC ${ARGN})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    q804_target_flags(${target})
endfunction()

# A GoogleTest executable registered with CTest, each of its tests a CTest test of its own, or
# with Q804_TEST_WHOLE_PROGRAMS the program as one test. LABELS lets CI pick the core tests for
# the sanitizer builds.
function(q804_test target)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${target} ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
    q804_target_flags(${target})
    q804_test_code(${target})  # also when headers are not precompiled
    if("gui" IN_LIST ARG_LABELS)
        q804_precompiled_headers(${target} qt-tests)
    else()
        q804_precompiled_headers(${target} tests)
    endif()
    # Tests take a single label; "ctest -L" matches by regular expression, so "core-threaded"
    # is selected by both "-L core" and "-L threaded".
    list(JOIN ARG_LABELS "-" labels)
    if(Q804_TEST_WHOLE_PROGRAMS)
        add_test(NAME ${target} COMMAND ${target})
        set_tests_properties(${target} PROPERTIES LABELS "${labels}")
    else()
        include(GoogleTest)
        gtest_discover_tests(${target} PROPERTIES LABELS "${labels}" DISCOVERY_TIMEOUT 60)
    endif()
    q804_label_targets(${target} ${ARG_LABELS})
endfunction()

# Remembers that a target's tests carry these labels, so that a build can make just the
# programs that "ctest -L LABEL" runs (see q804_label_build_targets).
function(q804_label_targets target)
    foreach(label IN LISTS ARGN)
        set_property(GLOBAL APPEND PROPERTY Q804_TARGETS_OF_LABEL_${label} ${target})
        set_property(GLOBAL APPEND PROPERTY Q804_TEST_LABELS ${label})
    endforeach()
endfunction()

# One target per label, q804_tests_LABEL, that builds every program whose tests carry it: the
# sanitizer builds make only what they run ("cmake --build DIR --target q804_tests_core").
function(q804_label_build_targets)
    get_property(labels GLOBAL PROPERTY Q804_TEST_LABELS)
    list(REMOVE_DUPLICATES labels)
    foreach(label IN LISTS labels)
        get_property(targets GLOBAL PROPERTY Q804_TARGETS_OF_LABEL_${label})
        add_custom_target(q804_tests_${label})
        add_dependencies(q804_tests_${label} ${targets})
    endforeach()
endfunction()
