# The schema classes are generated from the descriptions in Tools/schemagen/schemas, one file per
# schema unit, into <build>/Src/generated/xsbgen, and compiled into kdn_schema. A changed
# description or generator regenerates; files whose text did not change keep their time stamp,
# so only what changed is compiled again.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# quorvel_schema_units(TARGET OUTDIR DESCRIPTION...)
# Generates each described unit into OUTDIR/xsbgen and compiles it into TARGET. A unit's "uses"
# are found beside its description or among the shipped descriptions.
function(quorvel_schema_units target outdir)
  set(XSB_TOOL ${PROJECT_SOURCE_DIR}/Tools/schemagen/schemagen.py)
  file(GLOB XSB_DESCRIPTIONS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/Tools/schemagen/schemas/*.txt)
  # The set of generated files follows from the descriptions, so a change to them configures again.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ARGN} ${XSB_TOOL})
  set(sources "")
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  foreach(desc IN LISTS ARGN)
    get_filename_component(unit ${desc} NAME_WE)
    execute_process(COMMAND ${Python3_EXECUTABLE} ${XSB_TOOL} --outputs ${desc}
      OUTPUT_VARIABLE names OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "schemagen cannot read ${desc}")
    endif()
    set(files "")
    foreach(name IN LISTS names)
      list(APPEND files ${outdir}/xsbgen/${name})
    endforeach()
    set(stamp ${outdir}/xsbgen/${unit}.stamp)
    add_custom_command(OUTPUT ${stamp}
      BYPRODUCTS ${files}
      COMMAND ${Python3_EXECUTABLE} ${XSB_TOOL} ${desc} ${outdir}
      COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
      DEPENDS ${XSB_TOOL} ${XSB_DESCRIPTIONS} ${ARGN}
      COMMENT "Generating schema unit ${unit}"
      VERBATIM)
    list(APPEND sources ${stamp} ${files})
  endforeach()
  target_sources(${target} PRIVATE ${sources})
endfunction()

file(GLOB descriptions CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/Tools/schemagen/schemas/*.txt)
quorvel_schema_units(kdn_schema ${CMAKE_CURRENT_BINARY_DIR}/generated ${descriptions})
