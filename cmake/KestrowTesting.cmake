# kestrow_add_test(NAME name SOURCES ... LIBS ... [GUI])
# Builds a Qt Test executable outside the program folder and registers it with
# CTest. Every test gets its own HOME, XDG folders and runtime folder so that no
# test touches the developer's settings, and windows use the offscreen platform.
# Every test links the shared helpers of tests/support.
function(kestrow_add_test)
    cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_link_libraries(${T_NAME} PRIVATE Qt6::Test testsupport ${T_LIBS})
    target_compile_definitions(${T_NAME} PRIVATE
        KESTROW_PROGRAM_DIR="${KESTROW_PROGRAM_DIR}"
        KESTROW_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    add_test(NAME ${T_NAME}
        COMMAND ${CMAKE_COMMAND} -E env
            QT_QPA_PLATFORM=offscreen
            HOME=${CMAKE_BINARY_DIR}/testhome/${T_NAME}
            XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/testhome/${T_NAME}/.config
            XDG_DATA_HOME=${CMAKE_BINARY_DIR}/testhome/${T_NAME}/.local/share
            XDG_RUNTIME_DIR=${CMAKE_BINARY_DIR}/testhome/${T_NAME}/run
            $<TARGET_FILE:${T_NAME}>)
    # The runtime folder must exist and be private before Qt starts.
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/testhome/${T_NAME}/run)
    file(CHMOD ${CMAKE_BINARY_DIR}/testhome/${T_NAME}/run
         DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endfunction()
