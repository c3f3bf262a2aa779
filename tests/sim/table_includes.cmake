# Fails when a handler-table file reaches a header of ours beyond the cell,
# the warrior, the opcodes, the engine and the handlers. Reaching the settings
# or the message table would make every edit of a message or a setting
# recompile the tables again, the slowest compiles of the build.
#   cmake -DCXX=<compiler> -DSOURCE=<checkout> -P table_includes.cmake
cmake_minimum_required(VERSION 3.25)
set(allowed count.h count_step.h duel.h engine.h execute.h handlers.h instruction.h logged.h opcodes.h record.h
    semantics.h warrior.h)
file(GLOB tables ${SOURCE}/src/sim/handlers_lane*.cpp ${SOURCE}/src/sim/duel_lane*.cpp ${SOURCE}/src/sim/duel_count*.cpp)
list(APPEND tables ${SOURCE}/src/sim/record.cpp ${SOURCE}/src/sim/count_first.cpp ${SOURCE}/src/sim/count_second.cpp)
set(failed "")
foreach(table IN LISTS tables)
  execute_process(COMMAND ${CXX} -std=c++20 -MM -I${SOURCE}/src ${table}
                  OUTPUT_VARIABLE deps RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${table}: ${errors}")
  endif()
  string(REGEX MATCHALL "${SOURCE}/src/[^ \t\r\n\\\\]+\\.h" headers "${deps}")
  foreach(header IN LISTS headers)
    get_filename_component(name ${header} NAME)
    get_filename_component(folder ${header} DIRECTORY)
    if(NOT folder STREQUAL "${SOURCE}/src/sim" OR NOT name IN_LIST allowed)
      string(APPEND failed "${table} includes ${header}\n")
    endif()
  endforeach()
endforeach()
if(failed)
  message(FATAL_ERROR "${failed}")
endif()
