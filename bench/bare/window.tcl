# A bare-Tk window with the program's widgets (the same classes, texts,
# fonts, colours and geometry), for telling what the window's content costs
# from what the program adds. Texts are escaped so that the system encoding
# of the Tcl shell plays no part.
wm title . "Quillmarch (v4.3)"
wm geometry . 700x850

label .header -text "\ud30c\uc774\uc36c \ud30c\uc77c\uc744 \uc2e4\ud589 \ud30c\uc77c(EXE)\ub85c \ubcc0\ud658\ud569\ub2c8\ub2e4." -font {{Malgun Gothic} 12 bold} -fg #2c3e50
pack .header -pady 10

labelframe .selection -text " 1. \ub300\uc0c1 \ud30c\uc77c \ubc0f \ub9ac\uc18c\uc2a4 \uc124\uc815 " -padx 10 -pady 10
pack .selection -padx 20 -pady 5 -fill x
label .selection.script_caption -text "\ubcc0\ud658\ud560 \ud30c\uc774\uc36c \ud30c\uc77c:" -font {{Malgun Gothic} 9 bold}
grid .selection.script_caption -row 0 -column 0 -sticky w
entry .selection.script_entry -font {Consolas 10}
grid .selection.script_entry -row 1 -column 0 -sticky ew -pady {0 10}
button .selection.script_browse -text "\ud30c\uc77c \ucc3e\uae30" -width 10
grid .selection.script_browse -row 1 -column 1 -padx 5 -pady {0 10}
label .selection.icon_caption -text "\ud504\ub85c\uadf8\ub7a8 \uc544\uc774\ucf58 (.ico):" -font {{Malgun Gothic} 9 bold}
grid .selection.icon_caption -row 2 -column 0 -sticky w
entry .selection.icon_entry -textvariable icon_path -font {Consolas 10}
grid .selection.icon_entry -row 3 -column 0 -sticky ew
button .selection.icon_browse -text "\uc544\uc774\ucf58 \ucc3e\uae30" -width 10
grid .selection.icon_browse -row 3 -column 1 -padx 5
grid columnconfigure .selection 0 -weight 1

frame .packages
pack .packages -padx 20 -pady 10 -fill x
entry .packages.entry -font {Consolas 10}
.packages.entry insert 0 tkinter
pack .packages.entry -fill x -pady 5

frame .options
pack .options -padx 20 -pady 5 -fill x
set show_console 0
checkbutton .options.console -text "\uc2e4\ud589 \uc2dc \uac80\uc740 \ucc3d(Console) \ud45c\uc2dc" -variable show_console
pack .options.console -side left

label .link -text "\uc81c\uc791\uc790 \ube14\ub85c\uadf8: example.com" -font {{Malgun Gothic} 9 underline} -fg blue -cursor hand2
pack .link -pady {10 0}

button .run -text "EXE \ubcc0\ud658 \uc2dc\uc791 (LTO \ucda9\ub3cc \ubc29\uc9c0 \ubaa8\ub4dc)" -bg #27ae60 -fg white -height 2 \
    -font {{Malgun Gothic} 11 bold} -cursor hand2
pack .run -pady 10 -padx 20 -fill x

frame .log
scrollbar .log.scroll -command {.log.text yview}
pack .log.scroll -side right -fill y
text .log.text -height 15 -bg #1e1e1e -fg #d4d4d4 -font {Consolas 9} \
    -yscrollcommand {.log.scroll set}
pack .log.text -side left -fill both -expand 1
pack .log -pady 5 -padx 20 -fill both -expand 1
