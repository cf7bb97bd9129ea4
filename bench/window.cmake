# Benchmarks of the main window: the housekeeping tick, and polling against
# the tester simulator (commands per second, resident memory).
if(TARGET voltaryx_app)
  voltaryx_add_bench(bench_housekeeping bench_housekeeping.cpp)
  target_link_libraries(bench_housekeeping PRIVATE voltaryx_app)
  add_executable(bench_polling bench_polling.cpp)
  target_link_libraries(bench_polling PRIVATE voltaryx_app Qt::Test)
endif()
# The history query window and the PDF report over 99 channels of 100 runs.
if(TARGET voltaryx_reports)
  voltaryx_add_bench(bench_reports bench_reports.cpp)
  target_link_libraries(bench_reports PRIVATE voltaryx_reports)
  target_include_directories(bench_reports PRIVATE ${PROJECT_SOURCE_DIR}/tests/reports)
endif()
# The curve window: live tick, polling beside it, hover, memory, history load.
if(TARGET voltaryx_app AND TARGET voltaryx_curves)
  add_executable(bench_curve bench_curve.cpp)
  target_link_libraries(bench_curve PRIVATE voltaryx_app voltaryx_curves Qt::Test)
endif()
# Polling with the station publishing to a Mosquitto broker started by the bench.
if(TARGET voltaryx_app AND TARGET voltaryx_publish)
  add_executable(bench_publish bench_publish.cpp)
  target_link_libraries(bench_publish PRIVATE voltaryx_app Qt::Test)
endif()
# Kills of the program at random moments during writes and downloads.
if(TARGET voltaryx_app AND TARGET voltaryx_simlib)
  add_executable(killrun_program killrun/killrun_program.cpp)
  target_link_libraries(killrun_program PRIVATE voltaryx_app)
  add_executable(killrun killrun/killrun.cpp)
  target_link_libraries(killrun PRIVATE voltaryx_simlib Qt::Test)
  add_dependencies(killrun killrun_program)
  # A short round of it in the test suite; the full one is run by hand.
  if(VOLTARYX_BUILD_TESTS)
    add_test(NAME tst_killrun COMMAND killrun 12 6 5 300)
    set_tests_properties(tst_killrun PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 600)
  endif()
endif()
# Start-up to the first painted main window, and screenshots of the tiles.
if(TARGET voltaryx_app)
  add_executable(bench_startup bench_startup.cpp)
  target_link_libraries(bench_startup PRIVATE voltaryx_app Qt::Test)
  add_executable(tiles_shots tiles_shots.cpp)
  target_link_libraries(tiles_shots PRIVATE voltaryx_app Qt::Test)
endif()
