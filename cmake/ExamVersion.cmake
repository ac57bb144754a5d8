# The build version: the number of project() and, in a git checkout, the commit built from it.
#   1.0.0                    the commit tagged v1.0.0, without uncommitted changes
#   1.0.0+12.g1a2b3c4        12 commits after that tag (after the first commit while there is none)
#   1.0.0+12.g1a2b3c4.dirty  the same with uncommitted changes
# The form is a valid Debian version that sorts later builds of one number after earlier ones.
# It is described again at every build, so that a new commit or an edit never leaves an old
# description in the programs, and lands in generated/buildversion.h (the programs' --version)
# and generated/buildversion.txt (the package); each is rewritten only when its text changes.
# The windows show the number alone (apptitle.h, from version.h).

if(CMAKE_SCRIPT_MODE_FILE)
    # cmake -DNUMBER=1.0.0 -DSOURCE_DIR=... -DOUTPUT_DIR=... [-DGIT=git] -P ExamVersion.cmake
    cmake_minimum_required(VERSION 3.25)
    set(version ${NUMBER})
    set(top "")
    if(GIT)
        execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} rev-parse --show-toplevel
                        OUTPUT_VARIABLE top RESULT_VARIABLE failed
                        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        if(failed)
            set(top "")
        endif()
    endif()
    # Only the project's own checkout counts, not a repository around an unpacked source tree.
    file(REAL_PATH "${SOURCE_DIR}" source)
    if(top)
        file(REAL_PATH "${top}" top)
    endif()
    if(top STREQUAL source)
        execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} describe --tags --long --dirty --always
                                --abbrev=7 --match v${NUMBER}
                        OUTPUT_VARIABLE description RESULT_VARIABLE failed
                        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        string(REPLACE "." "\\." number_pattern "${NUMBER}")
        set(distance "")
        if(failed)
            set(description "")
        elseif(description MATCHES "^v${number_pattern}-([0-9]+)-g([0-9a-f]+)(-dirty)?$")
            set(distance ${CMAKE_MATCH_1})
            set(hash ${CMAKE_MATCH_2})
            set(dirty ${CMAKE_MATCH_3})
        elseif(description MATCHES "^([0-9a-f]+)(-dirty)?$")
            set(hash ${CMAKE_MATCH_1})
            set(dirty ${CMAKE_MATCH_2})
            execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} rev-list --count HEAD
                            OUTPUT_VARIABLE distance RESULT_VARIABLE failed
                            OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
            if(failed)
                set(distance "")
            endif()
        endif()
        if(distance MATCHES "^[0-9]+$" AND NOT (distance EQUAL 0 AND NOT dirty))
            set(version "${NUMBER}+${distance}.g${hash}")
            if(dirty)
                string(APPEND version ".dirty")
            endif()
        endif()
    endif()
    file(CONFIGURE OUTPUT ${OUTPUT_DIR}/buildversion.h CONTENT [[
#pragma once
// Generated at every build from the project version and the commit built (cmake/ExamVersion.cmake).
#define EXAM_BUILD_VERSION "@version@"
]] @ONLY)
    file(CONFIGURE OUTPUT ${OUTPUT_DIR}/buildversion.txt CONTENT "@version@\n" @ONLY)
    return()
endif()

find_package(Git QUIET)
set(EXAM_VERSION_DIR ${CMAKE_CURRENT_BINARY_DIR}/generated)
set(_exam_version_command ${CMAKE_COMMAND} -DNUMBER=${PROJECT_VERSION}
    -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DOUTPUT_DIR=${EXAM_VERSION_DIR}
    -DGIT=${GIT_EXECUTABLE} -P ${CMAKE_CURRENT_LIST_FILE})
# Once now, so that the files exist for the first build and for tools reading the tree.
execute_process(COMMAND ${_exam_version_command} COMMAND_ERROR_IS_FATAL ANY)
add_custom_target(exam_build_version
    COMMAND ${_exam_version_command}
    BYPRODUCTS ${EXAM_VERSION_DIR}/buildversion.h ${EXAM_VERSION_DIR}/buildversion.txt
    COMMENT "Describing the build version"
    VERBATIM)

# Linked by whatever includes buildversion.h: the include folder and the description first.
add_library(exam_build_version_header INTERFACE)
target_include_directories(exam_build_version_header INTERFACE ${EXAM_VERSION_DIR})
add_dependencies(exam_build_version_header exam_build_version)
