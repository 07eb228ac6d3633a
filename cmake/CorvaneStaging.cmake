# The install image: what the installer `setup` copies, staged in build/install-image/ by every
# build, and the list of it that the tests hold against "Setup.Inf".
#
#   corvane_stage(<target> [DIR <folder>] [REGISTER] [IMAGE_ONLY])
#     Stages a program, module or shared library under <folder> of the image (default: its top,
#     the install folder itself) with a run path relative to itself, so the installed file finds
#     the installed libraries and never the build's. Shared libraries of ours that it links are
#     staged too (at the top). REGISTER: the script must register it with "Regsvr" (modules with
#     "DllRegisterServer", programs with "/regserver"). IMAGE_ONLY: it runs from the image and is
#     not installed (the installer itself). The target gets its version record.
#
#   corvane_stage_files(<file>... [DIR <folder>] [TEXT | PROGRAM] [IMAGE_ONLY] [DEPENDS <target>...])
#     Stages data files (tables, help pages, base files). TEXT: the script copies them with
#     "TextCopy" (macros, language sections, CR LF). PROGRAM: an executable script (mode 755).
#     DEPENDS: targets that make generated files.
#
# The build writes ${CORVANE_STAGED_LIST} (one line per staged file: image path, kind, flags);
# setup's tests fail when "Setup.Inf" does not copy (and, where asked, register) every line.
# See setup/README.md for joining the script.

set(CORVANE_INSTALL_IMAGE_DIR ${CMAKE_BINARY_DIR}/install-image CACHE INTERNAL "install image")
set(CORVANE_STAGED_LIST ${CMAKE_BINARY_DIR}/setup/staged-files.list CACHE INTERNAL "staged list")
# The version every staged program and library carries in its version record.
set(CORVANE_FILE_VERSION "1.0.0.0" CACHE STRING "FileVersion of the staged files")
set(CORVANE_PRODUCT_VERSION "1.0.0.0" CACHE STRING "ProductVersion of the staged files")
# Only files that really change are reported while the image is brought up to date.
set(CMAKE_INSTALL_MESSAGE LAZY)

set_property(GLOBAL PROPERTY CORVANE_STAGED_TARGETS "")
set_property(GLOBAL PROPERTY CORVANE_STAGED_LINES "")
set_property(GLOBAL PROPERTY CORVANE_STAGED_DEPENDS "")

# "../.." for "a/b", "" for the top: the way from a folder of the image back to its top.
function(_corvane_stage_up_path folder out)
  set(up "")
  if(NOT folder STREQUAL "")
    string(REPLACE "/" ";" parts "${folder}")
    foreach(part IN LISTS parts)
      set(up "${up}/..")
    endforeach()
  endif()
  set(${out} "${up}" PARENT_SCOPE)
endfunction()

function(_corvane_stage_kind target out)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(${out} program PARENT_SCOPE)
  elseif(type STREQUAL "MODULE_LIBRARY")
    set(${out} module PARENT_SCOPE)
  elseif(type STREQUAL "SHARED_LIBRARY")
    set(${out} library PARENT_SCOPE)
  else()
    message(FATAL_ERROR "corvane_stage: ${target} is a ${type}; only programs, modules and shared libraries are installed")
  endif()
endfunction()

# Stages one target; `flags` is a list of words written to the staged list (register).
function(_corvane_stage_target target folder flags)
  get_property(staged GLOBAL PROPERTY CORVANE_STAGED_TARGETS)
  if(target IN_LIST staged)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY CORVANE_STAGED_TARGETS ${target})
  _corvane_stage_kind(${target} kind)
  _corvane_stage_up_path("${folder}" up)
  # Our libraries lie at the image's top; any run path the target already has (the office's
  # program folder, say) stays behind ours.
  get_target_property(own_rpath ${target} INSTALL_RPATH)
  if(NOT own_rpath)
    set(own_rpath "")
  endif()
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN${up};${own_rpath}")
  set(destination ".")
  set(prefix "")
  if(NOT folder STREQUAL "")
    set(destination "${folder}")
    set(prefix "${folder}/")
  endif()
  install(TARGETS ${target}
    RUNTIME DESTINATION ${destination} COMPONENT image
    LIBRARY DESTINATION ${destination} COMPONENT image)
  # The version record that the installer's version tests read.
  set(record ${CMAKE_BINARY_DIR}/setup/version_records/${target}.c)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/version_record.c.in ${record} @ONLY)
  target_sources(${target} PRIVATE ${record})
  string(JOIN "," flag_text ${flags})
  if(flag_text STREQUAL "")
    set(flag_text "-")
  endif()
  set_property(GLOBAL APPEND PROPERTY CORVANE_STAGED_LINES
    "${prefix}$<TARGET_FILE_NAME:${target}>\t${kind}\t${flag_text}")
endfunction()

function(corvane_stage target)
  cmake_parse_arguments(ARG "REGISTER;IMAGE_ONLY" "DIR" "" ${ARGN})
  set(flags "")
  if(ARG_REGISTER)
    list(APPEND flags register)
  endif()
  if(ARG_IMAGE_ONLY)
    list(APPEND flags image-only)
  endif()
  if(NOT TARGET ${target})
    message(FATAL_ERROR "corvane_stage: no target ${target}")
  endif()
  get_target_property(real ${target} ALIASED_TARGET)
  if(real)
    set(target ${real})
  endif()
  _corvane_stage_target(${target} "${ARG_DIR}" "${flags}")
  set_property(GLOBAL APPEND PROPERTY CORVANE_STAGED_ROOTS ${target})
endfunction()

function(corvane_stage_files)
  cmake_parse_arguments(ARG "TEXT;PROGRAM;IMAGE_ONLY" "DIR" "DEPENDS" ${ARGN})
  set(flags "-")
  if(ARG_IMAGE_ONLY)
    set(flags image-only)
  endif()
  set(prefix "")
  set(destination ".")
  if(ARG_DIR)
    set(prefix "${ARG_DIR}/")
    set(destination "${ARG_DIR}")
  endif()
  set(kind data)
  if(ARG_TEXT)
    set(kind text)
  endif()
  foreach(file IN LISTS ARG_UNPARSED_ARGUMENTS)
    get_filename_component(absolute ${file} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    get_filename_component(name ${absolute} NAME)
    # A file that its maker already writes into the image needs no copy of its own.
    cmake_path(IS_PREFIX CORVANE_INSTALL_IMAGE_DIR "${absolute}" NORMALIZE in_image)
    if(NOT in_image AND ARG_PROGRAM)
      install(PROGRAMS ${absolute} DESTINATION ${destination} COMPONENT image)
    elseif(NOT in_image)
      install(FILES ${absolute} DESTINATION ${destination} COMPONENT image)
    endif()
    set_property(GLOBAL APPEND PROPERTY CORVANE_STAGED_LINES "${prefix}${name}\t${kind}\t${flags}")
  endforeach()
  set_property(GLOBAL APPEND PROPERTY CORVANE_STAGED_DEPENDS ${ARG_DEPENDS})
endfunction()

# Our shared libraries that `target` links, directly or through other targets.
function(_corvane_stage_collect_libraries target result_var)
  set(seen ${${result_var}})
  get_target_property(links ${target} LINK_LIBRARIES)
  get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
  foreach(item IN LISTS links interface)
    # $<LINK_ONLY:x> is how static libraries pass on what they link.
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
    if(NOT TARGET "${item}")
      continue()
    endif()
    get_target_property(real ${item} ALIASED_TARGET)
    if(real)
      set(item ${real})
    endif()
    get_target_property(imported ${item} IMPORTED)
    if(imported OR item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    _corvane_stage_collect_libraries(${item} seen)
  endforeach()
  set(${result_var} ${seen} PARENT_SCOPE)
endfunction()

# Runs once, after every folder has been read: stages the libraries the staged targets link,
# writes the staged list and makes the target that brings the image up to date in every build.
function(_corvane_stage_finish)
  get_property(roots GLOBAL PROPERTY CORVANE_STAGED_ROOTS)
  foreach(root IN LISTS roots)
    set(linked "")
    _corvane_stage_collect_libraries(${root} linked)
    foreach(library IN LISTS linked)
      get_target_property(type ${library} TYPE)
      if(type STREQUAL "SHARED_LIBRARY")
        _corvane_stage_target(${library} "" "")
      endif()
    endforeach()
  endforeach()
  get_property(lines GLOBAL PROPERTY CORVANE_STAGED_LINES)
  string(JOIN "\n" content ${lines})
  file(GENERATE OUTPUT ${CORVANE_STAGED_LIST} CONTENT "${content}\n")
  get_property(targets GLOBAL PROPERTY CORVANE_STAGED_TARGETS)
  get_property(depends GLOBAL PROPERTY CORVANE_STAGED_DEPENDS)
  add_custom_target(install_image ALL
    COMMAND ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR} --component image
            --prefix ${CORVANE_INSTALL_IMAGE_DIR}
    COMMENT "Bringing the install image up to date"
    VERBATIM)
  if(targets OR depends)
    add_dependencies(install_image ${targets} ${depends})
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _corvane_stage_finish)
