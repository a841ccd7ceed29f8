# cmake -P CheckNoGuiLink.cmake <executable>...
# Fails when one of the executables loads Qt Gui or Qt Widgets, directly or
# through a library it links (ldd lists the whole tree). Each must load
# QtCore, so an ldd that printed nothing useful does not pass. Exits with 77
# (reported as skipped) when ldd is missing.
find_program(LDD ldd)
if(NOT LDD)
    message("ldd not found: the link check cannot run")
    cmake_language(EXIT 77)
endif()

set(failed FALSE)
math(EXPR last "${CMAKE_ARGC} - 1")
set(first -1)
foreach(i RANGE ${last})
    if(CMAKE_ARGV${i} STREQUAL "-P")
        math(EXPR first "${i} + 2")  # after the script's own path
    endif()
endforeach()
if(first LESS 0 OR first GREATER last)
    message(FATAL_ERROR "no executable named")
endif()

foreach(i RANGE ${first} ${last})
    set(executable "${CMAKE_ARGV${i}}")
    execute_process(COMMAND ${LDD} "${executable}" OUTPUT_VARIABLE libraries ERROR_VARIABLE ldd_error
                    RESULT_VARIABLE ldd_result)
    if(NOT ldd_result EQUAL 0)
        message("${executable}: ldd failed: ${ldd_error}")
        set(failed TRUE)
        continue()
    endif()
    if(NOT libraries MATCHES "libQt6Core\\.so")
        message("${executable}: ldd does not list libQt6Core")
        set(failed TRUE)
    endif()
    string(REGEX MATCHALL "libQt6(Gui|Widgets)\\.so[^ \t\n]*" gui "${libraries}")
    if(gui)
        list(REMOVE_DUPLICATES gui)
        message("${executable} loads ${gui}")
        set(failed TRUE)
    else()
        message("${executable}: no Qt Gui, no Qt Widgets")
    endif()
endforeach()
if(failed)
    message(FATAL_ERROR "these tests must not depend on Qt Gui or Qt Widgets")
endif()
