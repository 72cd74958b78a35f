# The window's benchmark and the script that runs it and prints the ratios.
add_executable(window_bench window_bench.cpp)
target_link_libraries(window_bench PRIVATE pellam_app benchmark::benchmark pellam_common_cfg)
configure_file(window_bench.sh.in ${CMAKE_CURRENT_BINARY_DIR}/window_bench.sh @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
        WORLD_READ WORLD_EXECUTE)
