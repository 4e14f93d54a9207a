# quillory_incbin(target [BASE folder] FILES file...)
# Embeds the files into target; the program reads each as "incbin::name", name
# being its path relative to BASE (default: the calling folder). The assembler
# copies the bytes, so a file of any size costs no compile time, and a changed
# file is embedded again at the next build. A file the build makes (the output
# of a custom command of the same folder) is made before it is embedded.
function(quillory_incbin target)
  cmake_parse_arguments(ARG "" "BASE" "FILES" ${ARGN})
  if(NOT ARG_BASE)
    set(ARG_BASE ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  get_filename_component(_base ${ARG_BASE} ABSOLUTE)
  # Each call on a target makes its own source file.
  get_property(_calls TARGET ${target} PROPERTY QUILLORY_INCBIN_CALLS)
  if(NOT _calls)
    set(_calls 0)
  endif()
  math(EXPR _calls "${_calls} + 1")
  set_property(TARGET ${target} PROPERTY QUILLORY_INCBIN_CALLS ${_calls})
  string(MAKE_C_IDENTIFIER ${target}_${_calls} _id)
  set(_asm "")
  set(_reg "")
  set(_abs_files "")
  set(_i 0)
  foreach(f ${ARG_FILES})
    get_filename_component(_abs ${f} ABSOLUTE BASE_DIR ${_base})
    file(RELATIVE_PATH _name ${_base} ${_abs})
    foreach(v _abs _name)
      string(REPLACE "\\" "\\\\" ${v}_q "${${v}}")
      string(REPLACE "\"" "\\\"" ${v}_q "${${v}_q}")
    endforeach()
    set(_sym quillory_incbin_${_id}_${_i})
    string(APPEND _asm
      "asm(\".section .rodata\\n.balign 16\\n.globl ${_sym}\\n.hidden ${_sym}\\n${_sym}:\\n"
      ".incbin \\\"${_abs_q}\\\"\\n.globl ${_sym}_end\\n.hidden ${_sym}_end\\n${_sym}_end:\\n.previous\\n\");\n"
      "extern \"C\" const unsigned char ${_sym}[], ${_sym}_end[];\n")
    string(APPEND _reg "  RegisterIncbin(\"${_name_q}\", ${_sym}, ${_sym}_end - ${_sym});\n")
    list(APPEND _abs_files ${_abs})
    math(EXPR _i "${_i} + 1")
  endforeach()
  set(_out ${CMAKE_CURRENT_BINARY_DIR}/${_id}_incbin.cpp)
  file(WRITE ${_out}.in
    "// Made by quillory_incbin for ${target}.\n#include \"engine/system/incbin.h\"\n\n${_asm}\n"
    "namespace {\nconst bool registered_${_id} = [] {\n${_reg}  return true;\n}();\n}  // namespace\n")
  configure_file(${_out}.in ${_out} COPYONLY)
  set_source_files_properties(${_out} PROPERTIES OBJECT_DEPENDS "${_abs_files}")
  target_sources(${target} PRIVATE ${_out})
endfunction()
