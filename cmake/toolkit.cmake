# Finds Tcl/Tk for the target and defines quillmarch_toolkit, plus
# quillmarch_finish_executable(), which puts the toolkit's script libraries
# (folders tcl and tk) beside an executable.
find_package(Threads REQUIRED)

if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/toolkit_win32.cmake)
else()
  find_package(TCL REQUIRED)
  add_library(quillmarch_toolkit INTERFACE)
  target_include_directories(quillmarch_toolkit INTERFACE ${TCL_INCLUDE_PATH} ${TK_INCLUDE_PATH})
  target_link_libraries(quillmarch_toolkit INTERFACE ${TK_LIBRARY} ${TCL_LIBRARY} Threads::Threads)
  find_path(QUILLMARCH_TCL_SCRIPTS init.tcl
    PATHS /usr/share/tcltk/tcl8.6 /usr/share/tcl8.6 /usr/lib/tcl8.6 NO_DEFAULT_PATH REQUIRED)
  find_path(QUILLMARCH_TK_SCRIPTS tk.tcl
    PATHS /usr/share/tcltk/tk8.6 /usr/share/tk8.6 /usr/lib/tk8.6 NO_DEFAULT_PATH REQUIRED)
endif()

function(quillmarch_finish_executable target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${QUILLMARCH_TCL_SCRIPTS} $<TARGET_FILE_DIR:${target}>/tcl
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${QUILLMARCH_TK_SCRIPTS} $<TARGET_FILE_DIR:${target}>/tk
    VERBATIM)
endfunction()
