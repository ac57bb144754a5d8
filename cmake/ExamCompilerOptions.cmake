# Compiler settings shared by every target of the project.
add_library(exam_options INTERFACE)
target_compile_features(exam_options INTERFACE cxx_std_20)
target_compile_definitions(exam_options INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_TO_ASCII
    QT_NO_URL_CAST_FROM_STRING
    QT_DISABLE_DEPRECATED_BEFORE=0x060400)
if(MSVC)
    target_compile_options(exam_options INTERFACE /utf-8 /W4)
else()
    target_compile_options(exam_options INTERFACE -Wall -Wextra)
endif()

option(EXAM_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(EXAM_SANITIZE AND NOT MSVC)
    target_compile_options(exam_options INTERFACE
        -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    target_link_options(exam_options INTERFACE -fsanitize=address,undefined)
endif()
