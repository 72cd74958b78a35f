# pellam_add_test(NAME SOURCES ... LIBS ... [GUI])
# Builds one GoogleTest executable and registers it with CTest. Every test runs
# with Qt's offscreen platform and a UTF-8 locale, and in a fresh temporary
# XDG_CONFIG_HOME so that no test ever touches the user's stored settings.
find_package(GTest REQUIRED)

function(pellam_add_test name)
    cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main
        pellam_common_cfg)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
    set(config_home ${CMAKE_CURRENT_BINARY_DIR}/${name}.config)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;XDG_CONFIG_HOME=${config_home}"
        TIMEOUT 600)
endfunction()
