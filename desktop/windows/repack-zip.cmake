# Run by cpack after it made the packages: the zip is packed again so that
# two builds give the same bytes. CPack takes the members in the order the
# file system lists them and stores the packing user's ids; here they go in
# sorted order, without ids or other extra fields, dated SOURCE_DATE_EPOCH
# (when set) in UTC.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "[.]zip$")
    continue()
  endif()
  set(unpacked ${CPACK_TOPLEVEL_DIRECTORY}/repack)
  file(REMOVE_RECURSE ${unpacked})
  file(MAKE_DIRECTORY ${unpacked})
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${package}
    WORKING_DIRECTORY ${unpacked} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot unpack ${package}")
  endif()
  file(GLOB_RECURSE members LIST_DIRECTORIES true RELATIVE ${unpacked} ${unpacked}/*)
  set(listing "")
  foreach(member IN LISTS members)
    if(IS_DIRECTORY ${unpacked}/${member})
      string(APPEND member /)
    endif()
    string(APPEND listing "${member}\n")
  endforeach()
  # One sort of the whole names, so that a folder comes before its members.
  string(REGEX REPLACE "\n$" "" listing "${listing}")
  string(REPLACE "\n" ";" members "${listing}")
  list(SORT members)
  list(JOIN members "\n" listing)
  file(WRITE ${CPACK_TOPLEVEL_DIRECTORY}/repack.list "${listing}\n")
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    execute_process(COMMAND touch -h -d @$ENV{SOURCE_DATE_EPOCH} ${members}
      WORKING_DIRECTORY ${unpacked} RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "cannot date the members of ${package}")
    endif()
  endif()
  file(REMOVE ${package})
  execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${CPACK_BALE_ZIP} -X -q -@ ${package}
    INPUT_FILE ${CPACK_TOPLEVEL_DIRECTORY}/repack.list
    WORKING_DIRECTORY ${unpacked} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "zip could not pack ${package} again")
  endif()
  file(REMOVE_RECURSE ${unpacked} ${CPACK_TOPLEVEL_DIRECTORY}/repack.list)
endforeach()
