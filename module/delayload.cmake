# quorin_delay_import_library(<target> <sdk-dll-target>): a delay-import library of the DLL built by
# <sdk-dll-target>, made at build time from the export list the linker writes with the DLL, so that
# it never goes stale. (gendef, reading the DLL back, decorates i686 C++ member names with @N, and
# the library would then match none of them.)
# dlltool names the library's descriptor symbol after the output file, so the file is named
# <dll name without .dll>.delay.a (descriptor __DELAY_IMPORT_DESCRIPTOR_<name>_delay_a) and made in
# its own directory (a path would enter the symbol).

function(quorin_delay_import_library target dll_target)
  get_target_property(dll_name ${dll_target} OUTPUT_NAME)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/delayload)
  set(lib ${dir}/${dll_name}.delay.a)
  file(MAKE_DIRECTORY ${dir})
  target_link_options(${dll_target} PRIVATE -Wl,--output-def,${dir}/${dll_name}.def)
  add_custom_command(
    OUTPUT ${lib}
    COMMAND ${QUORIN_DLLTOOL} --dllname ${dll_name}.dll --output-delaylib ${dll_name}.delay.a
            --input-def ${dll_name}.def
    WORKING_DIRECTORY ${dir}
    DEPENDS ${dll_target}
    COMMENT "Delay-import library of ${dll_name}.dll"
    VERBATIM)
  add_custom_target(${target}_generate DEPENDS ${lib})
  # An imported library (not an interface one) keeps its place on the link line of its user, who
  # also depends on ${target}_generate; global, for the capture host's delay imports too.
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${lib})
endfunction()
