# The bare-Tk bound of start-up: a window of the program's title and size.
wm title . "Quillmarch (v4.3)"
wm geometry . 700x850
