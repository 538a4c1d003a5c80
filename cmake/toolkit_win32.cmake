# Tcl/Tk for Windows: static libraries built by scripts/build_tcltk_win.sh, linked
# into each executable together with the C and C++ runtimes, so the program is one
# file plus the script folders tcl/ and tk/ beside it.
#
# Gives:
#   quillmarch_toolkit                 INTERFACE target (headers, libraries, link options)
#   QUILLMARCH_TCL_SCRIPTS, QUILLMARCH_TK_SCRIPTS   script library folders
#   QUILLMARCH_TK_RESOURCE_DIR, QUILLMARCH_TK_RESOURCE_RC
#                                      Tk's tk_base.rc and the folder of files it names
#   QUILLMARCH_WIN32_GUI_LINK_OPTIONS  -mwindows -municode, for the program only
#   quillmarch_add_tk_resources(target)    compiles tk_base.rc, without Tk's icon, into target
#   quillmarch_make_gui_executable(target [RESOURCE_SCRIPT rc])
#                                      GUI subsystem, wWinMain entry, Tk resources
set(QUILLMARCH_TCLTK_WIN_PREFIX "${CMAKE_BINARY_DIR}/tcltk/prefix" CACHE PATH
  "Install prefix of the static Tcl/Tk for Windows (from scripts/build_tcltk_win.sh)")

get_filename_component(quillmarch_repo_dir "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

# The default prefix is made on first configure; it takes about a minute, and the
# stamp in the folder keeps later configures from repeating it.
if(NOT EXISTS "${QUILLMARCH_TCLTK_WIN_PREFIX}/lib/libtk86.a"
    AND QUILLMARCH_TCLTK_WIN_PREFIX STREQUAL "${CMAKE_BINARY_DIR}/tcltk/prefix")
  message(STATUS "Building static Tcl/Tk for Windows into ${CMAKE_BINARY_DIR}/tcltk")
  execute_process(
    COMMAND bash "${quillmarch_repo_dir}/scripts/build_tcltk_win.sh" "${CMAKE_BINARY_DIR}/tcltk"
    RESULT_VARIABLE quillmarch_tcltk_result)
  if(NOT quillmarch_tcltk_result EQUAL 0)
    message(FATAL_ERROR "scripts/build_tcltk_win.sh failed (${quillmarch_tcltk_result})")
  endif()
endif()

set(quillmarch_tcltk "${QUILLMARCH_TCLTK_WIN_PREFIX}")
foreach(quillmarch_needed
    include/tcl.h include/tk.h
    lib/libtk86.a lib/libtcl86.a lib/libtclstub86.a
    lib/tcl8.6/init.tcl lib/tk8.6/tk.tcl rc/tk_base.rc)
  if(NOT EXISTS "${quillmarch_tcltk}/${quillmarch_needed}")
    message(FATAL_ERROR "${quillmarch_tcltk}/${quillmarch_needed} is missing; "
      "run scripts/build_tcltk_win.sh and set QUILLMARCH_TCLTK_WIN_PREFIX to its prefix")
  endif()
endforeach()

set(QUILLMARCH_TCL_SCRIPTS "${quillmarch_tcltk}/lib/tcl8.6")
set(QUILLMARCH_TK_SCRIPTS "${quillmarch_tcltk}/lib/tk8.6")
set(QUILLMARCH_TK_RESOURCE_DIR "${quillmarch_tcltk}/rc")
set(QUILLMARCH_TK_RESOURCE_RC "${quillmarch_tcltk}/rc/tk_base.rc")
# Only the program gets these: the test executables stay console programs with main().
set(QUILLMARCH_WIN32_GUI_LINK_OPTIONS -mwindows -municode)

add_library(quillmarch_toolkit INTERFACE)
# SYSTEM: Tk's X11 headers do not pass -Wpedantic.
target_include_directories(quillmarch_toolkit SYSTEM INTERFACE "${quillmarch_tcltk}/include")
# The headers declare the API as DLL imports unless told the library is static.
target_compile_definitions(quillmarch_toolkit INTERFACE STATIC_BUILD)
# Tk before Tcl, the stub library last: static archives resolve left to right.
target_link_libraries(quillmarch_toolkit INTERFACE
  "${quillmarch_tcltk}/lib/libtk86.a"
  "${quillmarch_tcltk}/lib/libtcl86.a"
  "${quillmarch_tcltk}/lib/libtclstub86.a"
  netapi32 kernel32 user32 advapi32 userenv ws2_32
  gdi32 comdlg32 imm32 comctl32 shell32 uuid ole32 oleaut32
  Threads::Threads)
# No MinGW runtime DLLs to ship: libgcc, libstdc++ and winpthread go into the exe.
target_link_options(quillmarch_toolkit INTERFACE -static -static-libgcc -static-libstdc++)

enable_language(RC)

# Kept on the target too, so the functions below work from any directory scope.
set_target_properties(quillmarch_toolkit PROPERTIES
  QUILLMARCH_TK_RESOURCE_DIR "${QUILLMARCH_TK_RESOURCE_DIR}"
  QUILLMARCH_WIN32_GUI_LINK_OPTIONS "${QUILLMARCH_WIN32_GUI_LINK_OPTIONS}")

# windres finds tk_base.rc, and the cursor and bitmap files it names, along -I.
function(quillmarch_add_tk_resource_path target)
  get_target_property(rc_dir quillmarch_toolkit QUILLMARCH_TK_RESOURCE_DIR)
  target_compile_options(${target} PRIVATE "$<$<COMPILE_LANGUAGE:RC>:-I${rc_dir}>")
endfunction()

# Tk looks up its cursors, bitmaps and dialog templates in the executable's own
# resources. Its icon is left out: no executable of ours carries one.
function(quillmarch_add_tk_resources target)
  set(rc_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_tk_resources.rc")
  file(CONFIGURE OUTPUT "${rc_file}" CONTENT "#define BASE_NO_TK_ICON\n#include \"tk_base.rc\"\n")
  target_sources(${target} PRIVATE "${rc_file}")
  quillmarch_add_tk_resource_path(${target})
endfunction()

# The program itself: no console window, entry point wWinMain.
#   quillmarch_make_gui_executable(target [RESOURCE_SCRIPT file.rc])
# A RESOURCE_SCRIPT holds all of the target's resources and includes
# tk_base.rc itself (with BASE_NO_TK_ICON defined); without one, Tk's
# resources are added alone.
function(quillmarch_make_gui_executable target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "RESOURCE_SCRIPT" "")
  get_target_property(gui_options quillmarch_toolkit QUILLMARCH_WIN32_GUI_LINK_OPTIONS)
  target_link_options(${target} PRIVATE ${gui_options})
  if(arg_RESOURCE_SCRIPT)
    get_filename_component(script "${arg_RESOURCE_SCRIPT}" ABSOLUTE)
    get_filename_component(script_dir "${script}" DIRECTORY)
    target_sources(${target} PRIVATE "${script}")
    # Files the script names (its manifest) are found beside it.
    target_compile_options(${target} PRIVATE "$<$<COMPILE_LANGUAGE:RC>:-I${script_dir}>")
    quillmarch_add_tk_resource_path(${target})
  else()
    quillmarch_add_tk_resources(${target})
  endif()
endfunction()
