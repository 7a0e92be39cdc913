# Project-wide helpers.

# Fails the configure step when a target that must stay free of Qt links it.
function(km52t_assert_qt_free target)
  get_target_property(libs ${target} LINK_LIBRARIES)
  if(libs)
    foreach(lib IN LISTS libs)
      if(lib MATCHES "Qt")
        message(FATAL_ERROR "${target} must not link Qt (found ${lib})")
      endif()
      if(TARGET ${lib})
        get_target_property(qt_free ${lib} KM52T_QT_FREE)
        if(NOT qt_free)
          message(FATAL_ERROR "${target} must only link Qt-free targets (found ${lib})")
        endif()
      endif()
    endforeach()
  endif()
endfunction()

# A static library that must never see Qt: its link list is checked at the end
# of configuration, when every target is known.
function(km52t_core_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  set_target_properties(${name} PROPERTIES KM52T_QT_FREE TRUE)
  set_property(GLOBAL APPEND PROPERTY KM52T_QT_FREE_TARGETS ${name})
endfunction()

# km52t_add_test(NAME SOURCES ... LIBS ... [QT] [TIMEOUT s])
# QT: the test runs with a QApplication (offscreen) and Qt Test available.
function(km52t_add_test name)
  cmake_parse_arguments(T "QT" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(T_QT)
    target_link_libraries(${name} PRIVATE km52t_test_qt_main ${T_LIBS} Qt6::Test GTest::gmock)
  else()
    target_link_libraries(${name} PRIVATE km52t_test_main ${T_LIBS} GTest::gmock)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  km52t_ending_try(${name} GTEST)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  # scripts/test-summary expects a report from every program so labelled.
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS GoogleTest
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0")
endfunction()

# Adds every direct subfolder of the current folder that has a CMakeLists.txt,
# so that each area can own its own build file.
function(km52t_add_subfolders)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# How the ending test starts a program that holds ports or plants lock files,
# to end it by a signal as its first lock file appears: its arguments, where
# @PTY@ is a pseudo-terminal's slave, @T6512K@ and @T6534K@ the lines of
# simulated modules and @DIR@ an empty folder. NONE, then why, leaves it out.
function(km52t_ending_try target)
  set_target_properties(${target} PROPERTIES KM52T_ENDING_TRY "${ARGN}")
endfunction()

# Every target defined in dir and below it.
function(km52t_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    km52t_targets_below(${sub} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The names of all that target links, directly or through others.
function(km52t_link_closure target out)
  set(seen "")
  set(todo ${target})
  while(todo)
    list(POP_FRONT todo t)
    if(NOT TARGET ${t})
      continue()
    endif()
    get_target_property(direct ${t} LINK_LIBRARIES)
    get_target_property(usage ${t} INTERFACE_LINK_LIBRARIES)
    foreach(item IN LISTS direct usage)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
      string(REGEX REPLACE "^\\$<LINK_LIBRARY:[A-Z_]+,(.*)>$" "\\1" item "${item}")
      if(item MATCHES "^::@" OR item MATCHES "NOTFOUND$" OR item IN_LIST seen)
        continue()
      endif()
      list(APPEND seen ${item})
      list(APPEND todo ${item})
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Every program that can open a port (it links Qt's serial port) or plant a
# lock file must end cleanly on SIGTERM, SIGINT and SIGHUP: the configure step
# fails where one does not link km52t_ends_cleanly, or does not say how the
# ending test is to try it. Those to try are listed in list_file, a line each:
# the name, the path and the arguments, separated by tabs. A test program
# (km52t_add_test) is tried bare where it uses a real line with Qt's serial
# port.
function(km52t_check_endings list_file)
  km52t_targets_below(${PROJECT_SOURCE_DIR} targets)
  set(lines "")
  set(tried "")
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(NOT type STREQUAL "EXECUTABLE")
      continue()
    endif()
    km52t_link_closure(${t} closure)
    if(NOT "Qt6::SerialPort" IN_LIST closure AND NOT "km52t_test_ending" IN_LIST closure)
      continue()
    endif()
    if(NOT "km52t_ends_cleanly" IN_LIST closure)
      message(FATAL_ERROR "${t} can open a port but does not link km52t_ends_cleanly: "
                          "an ending signal would leave its lock files")
    endif()
    get_target_property(try ${t} KM52T_ENDING_TRY)
    if(NOT try)
      message(FATAL_ERROR "${t} can open a port: say how the ending test tries it "
                          "(km52t_ending_try(${t} ARGS...), or NONE and why)")
    endif()
    list(GET try 0 first)
    if(first STREQUAL "NONE")
      continue()
    endif()
    if(first STREQUAL "GTEST")
      if(NOT "Qt6::SerialPort" IN_LIST closure OR
         (NOT "km52t_test_pty" IN_LIST closure AND NOT "km52t_test_sim_process" IN_LIST closure))
        continue()  # no real line
      endif()
      set(try "")
    endif()
    list(JOIN try "\t" args)
    string(APPEND lines "${t}\t$<TARGET_FILE:${t}>\t${args}\n")
    list(APPEND tried ${t})
  endforeach()
  file(GENERATE OUTPUT ${list_file} CONTENT "${lines}")
  set(KM52T_ENDING_PROGRAMS ${tried} PARENT_SCOPE)
endfunction()
