# cmake -P script of the package.consumer test (see CMakeLists.txt).
if(NOT NINJA)
  message("ninja not found: skipped")
  cmake_language(EXIT 77)
endif()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    string(REPLACE ";" " " cmd "${ARGN}")
    message(FATAL_ERROR "failed (${rc}): ${cmd}\n${out}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

# Every public header at once in one translation unit, with only the install root on the include
# path: each stands alone, and no two declare the same name.
file(GLOB_RECURSE headers RELATIVE ${prefix}/include ${prefix}/include/quorvel/*.h)
list(LENGTH headers count)
if(count LESS 100)
  message(FATAL_ERROR "only ${count} public headers installed")
endif()
set(every "")
foreach(h IN LISTS headers)
  string(APPEND every "#include <${h}>\n")
endforeach()
file(WRITE ${WORK_DIR}/every_header.cpp "${every}")
run(${CXX} -std=c++20 -fsyntax-only -I${prefix}/include ${WORK_DIR}/every_header.cpp)

# find_package(Quorvel)
run(${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/build -G Ninja -DCMAKE_MAKE_PROGRAM=${NINJA}
    -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_PREFIX_PATH=${prefix} "-DCMAKE_CXX_FLAGS=${FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${FLAGS}")
run(${CMAKE_COMMAND} --build ${WORK_DIR}/build)
# This test checks packaging; the library's leaks are the unit tests' business (and fontconfig keeps
# its configuration for the life of a process).
set(ENV{ASAN_OPTIONS} "detect_leaks=0")
# The consumer prints the page count; its files must all be there.
function(consume program)
  file(REMOVE_RECURSE ${WORK_DIR}/out)
  file(MAKE_DIRECTORY ${WORK_DIR}/out)
  execute_process(COMMAND ${program} ${SAMPLE} ${WORK_DIR}/out RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "^pages: [1-9][0-9]*\n$")
    message(FATAL_ERROR "${program} failed (${rc}): ${out}${err}")
  endif()
  foreach(f IN ITEMS out.docx out.pdf page-1.png)
    if(NOT EXISTS ${WORK_DIR}/out/${f})
      message(FATAL_ERROR "${program} wrote no ${f}")
    endif()
  endforeach()
endfunction()
consume(${WORK_DIR}/build/consumer_vcl)

# pkg-config
if(PKG_CONFIG)
  file(GLOB pc_dirs ${prefix}/lib*/pkgconfig ${prefix}/lib/*/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "${pc_dirs}")
  execute_process(COMMAND ${PKG_CONFIG} --cflags --libs quorvel OUTPUT_VARIABLE pc RESULT_VARIABLE rc
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "pkg-config does not know quorvel")
  endif()
  separate_arguments(pc UNIX_COMMAND "${pc}")
  separate_arguments(flags UNIX_COMMAND "${FLAGS}")
  string(REGEX MATCH "-L[^ ;]+" libdir "${pc}")
  string(SUBSTRING "${libdir}" 2 -1 libdir)
  run(${CXX} ${flags} ${CONSUMER_DIR}/consumer.cpp ${pc} -Wl,-rpath,${libdir} -o ${WORK_DIR}/consumer_pc)
  consume(${WORK_DIR}/consumer_pc)
  # The FMX library through its own front door links and runs alone.
  execute_process(COMMAND ${PKG_CONFIG} --cflags --libs quorvel-fmx OUTPUT_VARIABLE pc RESULT_VARIABLE rc
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "pkg-config does not know quorvel-fmx")
  endif()
  separate_arguments(pc UNIX_COMMAND "${pc}")
  run(${CXX} ${flags} ${CONSUMER_DIR}/consumer_fmx.cpp ${pc} -Wl,-rpath,${libdir} -o ${WORK_DIR}/consumer_fmx)
  file(REMOVE_RECURSE ${WORK_DIR}/out)
  file(MAKE_DIRECTORY ${WORK_DIR}/out)
  execute_process(COMMAND ${WORK_DIR}/consumer_fmx ${SAMPLE} ${WORK_DIR}/out RESULT_VARIABLE rc OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT EXISTS ${WORK_DIR}/out/out.rtf)
    message(FATAL_ERROR "consumer_fmx failed (${rc}): ${out}${err}")
  endif()
endif()
file(REMOVE_RECURSE ${WORK_DIR})
