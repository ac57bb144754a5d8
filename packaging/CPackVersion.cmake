# Read by cpack before it packs: the package carries the build version that the programs print.
file(STRINGS "${CPACK_EXAM_VERSION_FILE}" CPACK_PACKAGE_VERSION LIMIT_COUNT 1)
if(NOT CPACK_PACKAGE_VERSION)
    message(FATAL_ERROR "no build version in ${CPACK_EXAM_VERSION_FILE}: build the project first")
endif()
