# pellam_add_test(NAME SOURCES ... LIBS ... [UNPRIVILEGED])
# Builds one GoogleTest executable and registers it with CTest. Every test runs
# with Qt's offscreen platform and a UTF-8 locale, and in a fresh temporary
# XDG_CONFIG_HOME and XDG_DATA_HOME, with PELLAM_REGISTER unset, so that no
# test ever touches the user's stored settings or register of issued licences.
# UNPRIVILEGED registers NAME_unprivileged as well, which runs the same tests
# as an ordinary user when the suite runs as root, so that their permission
# cases are exercised in CI too. POSTGRES runs NAME beside a throwaway
# PostgreSQL cluster of its own (tests/support/with-postgres.sh), started and
# removed around the run, for the tests of a register on a server.
find_package(GTest REQUIRED)

function(pellam_add_test name)
    cmake_parse_arguments(ARG "UNPRIVILEGED;POSTGRES" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main
        pellam_common_cfg)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
    set(config_home ${CMAKE_CURRENT_BINARY_DIR}/${name}.config)
    set(data_home ${CMAKE_CURRENT_BINARY_DIR}/${name}.data)
    # Each run starts from an empty data folder: a register that the run
    # before left would otherwise be read by the next one.
    add_test(NAME ${name}_fresh_data COMMAND ${CMAKE_COMMAND} -E rm -rf ${data_home})
    set_tests_properties(${name}_fresh_data PROPERTIES FIXTURES_SETUP ${name}_data)
    if(ARG_POSTGRES)
        add_test(NAME ${name}
            COMMAND ${PROJECT_SOURCE_DIR}/tests/support/with-postgres.sh $<TARGET_FILE:${name}>)
    else()
        add_test(NAME ${name} COMMAND ${name})
    endif()
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT
            "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;XDG_CONFIG_HOME=${config_home};XDG_DATA_HOME=${data_home}"
        ENVIRONMENT_MODIFICATION "PELLAM_REGISTER=unset:"
        FIXTURES_REQUIRED ${name}_data
        TIMEOUT 600)
    if(ARG_UNPRIVILEGED)
        add_test(NAME ${name}_unprivileged
            COMMAND ${PROJECT_SOURCE_DIR}/tests/run-unprivileged.sh $<TARGET_FILE:${name}>)
        set_tests_properties(${name}_unprivileged PROPERTIES
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8"
            ENVIRONMENT_MODIFICATION "PELLAM_REGISTER=unset:"
            SKIP_RETURN_CODE 77
            TIMEOUT 600)
    endif()
endfunction()
