# Fails when a program that only reads documents links the web's HTTP library: the previewers
# link the services' data side alone. Run as
#   cmake -DPREVIEWER=a -DTHUMBNAILER=b [-DCONTROL=c] -P LinksNoWebLibrary.cmake
# CONTROL is a program that does link it, so that a check that cannot see the library fails
# too instead of passing.
function(linked_libraries program out)
  execute_process(COMMAND ldd ${program} RESULT_VARIABLE result OUTPUT_VARIABLE listing
                  ERROR_VARIABLE errors)
  if(NOT result EQUAL 0 OR NOT listing MATCHES "libc\\.so")
    message(FATAL_ERROR "ldd ${program} failed (${result}): ${errors}")
  endif()
  set(${out} "${listing}" PARENT_SCOPE)
endfunction()

if(NOT PREVIEWER OR NOT THUMBNAILER)
  message(FATAL_ERROR "PREVIEWER and THUMBNAILER name the programs to check")
endif()
foreach(program ${PREVIEWER} ${THUMBNAILER})
  linked_libraries(${program} listing)
  if(listing MATCHES "libcurl")
    string(REGEX MATCH "[^\n]*libcurl[^\n]*" line "${listing}")
    message(FATAL_ERROR "${program} links the HTTP library: ${line}")
  endif()
  message(STATUS "${program}: no libcurl")
endforeach()

if(CONTROL)
  linked_libraries(${CONTROL} listing)
  if(NOT listing MATCHES "libcurl")
    message(FATAL_ERROR "${CONTROL} should link libcurl; the check cannot see it")
  endif()
endif()
