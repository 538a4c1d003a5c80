# The bare-Tk bound of the log benches: the log pane alone (the same text
# widget, options and scroll bar, at the same place and size as in the
# program's window), run by wish or by bare_tk.
#   log_pane.tcl loop FILE ?-redisplay end|frame|line? ?-top Y?
#       inserts FILE's lines, each followed by `see end`, in one loop; the pane
#       is redrawn when the loop ends (end), at most once per 16 ms (frame) or
#       after every line (line).
#   log_pane.tcl jobs FILE ?-jobs J? ?-top Y?
#       empties the pane and inserts FILE's lines, J times; resident memory.
#   log_pane.tcl stream KEY_SENDER TOP KEY_INTERVAL_MS COMMAND...
#       reads COMMAND's output as it runs, one line per event, inserting each
#       non-blank line trimmed, with the timer and key probes of the program's bench.
# Prints "name value" lines, as the bench programs do.

proc figure {name value} {
    puts "$name $value"
    flush stdout
}

proc resident_kib {} {
    if {[llength [info commands bench_resident_kib]]} {
        return [bench_resident_kib]
    }
    set f [open /proc/self/status]
    set status [read $f]
    close $f
    regexp {VmRSS:\s+(\d+)} $status -> kib
    return $kib
}

# Processor time of this process in milliseconds.
proc cpu_ms {} {
    if {[llength [info commands bench_cpu_ms]]} {
        return [bench_cpu_ms]
    }
    set f [open /proc/self/stat]
    set stat [read $f]
    close $f
    # After the program's name in parentheses: utime and stime, in ticks of 10 ms.
    set fields [string range $stat [expr {[string last ")" $stat] + 2}] end]
    return [expr {([lindex $fields 11] + [lindex $fields 12]) * 10.0}]
}

proc distribution {name samples} {
    set sorted [lsort -real $samples]
    set n [llength $sorted]
    foreach p {50 99} {
        set rank [expr {max(1, int(ceil($p / 100.0 * $n)))}]
        figure ${name}_p$p [expr {$n ? [lindex $sorted [expr {$rank - 1}]] : 0}]
    }
    figure ${name}_max [expr {$n ? [lindex $sorted end] : 0}]
    figure ${name}_count $n
}

# The program's window: title, size, and the log composite below the other
# widgets' height (-top, the log frame's y in the program's window).
proc build_window {top} {
    wm title . "Quillmarch (v4.3)"
    wm geometry . 700x850
    frame .above -height [expr {$top - 5}]
    pack .above -fill x
    pack propagate .above 0
    entry .above.entry -font {Consolas 10}
    pack .above.entry -padx 20 -pady 10 -fill x
    frame .log
    scrollbar .log.scroll -command {.log.text yview}
    pack .log.scroll -side right -fill y
    text .log.text -height 15 -bg #1e1e1e -fg #d4d4d4 -font {Consolas 9} \
        -yscrollcommand {.log.scroll set}
    pack .log.text -side left -fill both -expand 1
    pack .log -pady 5 -padx 20 -fill both -expand 1
    update
    figure tcl_patchlevel [info patchlevel]
    figure tk_patchlevel $::tk_patchLevel
    figure text_width [winfo width .log.text]
    figure text_height [winfo height .log.text]
}

proc read_lines {file} {
    set f [open $file]
    fconfigure $f -encoding utf-8
    set lines [split [string trimright [read $f] \n] \n]
    close $f
    return $lines
}

proc loop_mode {file redisplay} {
    set lines [read_lines $file]
    set cpu [cpu_ms]
    set start [clock microseconds]
    set next_frame [expr {$start + 16000}]
    foreach line $lines {
        .log.text insert end "$line\n"
        .log.text see end
        switch -- $redisplay {
            frame {
                if {[clock microseconds] >= $next_frame} {
                    update idletasks
                    set next_frame [expr {[clock microseconds] + 16000}]
                }
            }
            line { update idletasks }
        }
    }
    set ms [expr {([clock microseconds] - $start) / 1000.0}]
    figure cpu_us_per_line [expr {([cpu_ms] - $cpu) * 1000.0 / [llength $lines]}]
    figure lines [llength $lines]
    figure job_ms $ms
    figure lines_per_s [expr {[llength $lines] / ($ms / 1000.0)}]
    update
    figure resident_kib [resident_kib]
}

proc jobs_mode {file jobs} {
    figure resident_kib_start [resident_kib]
    set bytes 0
    set resident {}
    for {set job 0} {$job < $jobs} {incr job} {
        .log.text delete 1.0 end
        set f [open $file]
        fconfigure $f -encoding utf-8
        set bytes 0
        while {[gets $f line] >= 0} {
            .log.text insert end "$line\n"
            .log.text see end
            incr bytes [expr {[string length [encoding convertto utf-8 $line]] + 1}]
        }
        close $f
        update
        lappend resident [resident_kib]
    }
    figure jobs $jobs
    figure log_text_kib [expr {$bytes / 1024.0}]
    figure resident_kib_first [lindex $resident 0]
    figure resident_kib_last [lindex $resident end]
    figure resident_kib_max [lindex [lsort -integer $resident] end]
    figure growth_kib [expr {[lindex $resident end] - [lindex $resident 0]}]
}

# A 10 ms repeating timer; how late each run is.
proc tick {} {
    set now [clock microseconds]
    lappend ::timer_late [expr {($now - $::timer_due) / 1000.0}]
    set ::timer_due [expr {[clock microseconds] + 10000}]
    set ::timer_id [after 10 tick]
}

proc on_output {channel} {
    if {[gets $channel line] >= 0} {
        set line [string trim $line]
        if {$line ne ""} {
            .log.text insert end "$line\n"
            .log.text see end
            incr ::stream_lines
        }
    } elseif {[eof $channel]} {
        fileevent $channel readable {}
        catch {close $channel}
        set ::stream_done 1
    }
}

proc stream_mode {sender command interval} {
    set entry .above.entry
    focus -force $entry
    update
    bindtags $entry [list $entry Entry bench_key_probe . all]
    set ::key_received {}
    # Emptied after each press, as in the program's bench.
    bind bench_key_probe <KeyPress> {lappend ::key_received [clock microseconds]; %W delete 0 end}
    set keys [open |[list $sender [winfo id $entry] $interval] r+]

    set ::timer_late {}
    set ::timer_due [expr {[clock microseconds] + 10000}]
    set ::timer_id [after 10 tick]

    set ::stream_lines 0
    set start [clock microseconds]
    set channel [open |$command r]
    fconfigure $channel -blocking 0 -encoding utf-8 -translation auto
    fileevent $channel readable [list on_output $channel]
    vwait ::stream_done
    set ms [expr {([clock microseconds] - $start) / 1000.0}]
    after cancel $::timer_id

    chan close $keys write
    set sent [split [string trim [read $keys]] \n]
    close $keys
    # Presses still queued arrive one after another; it gives up once none
    # has come for 5 s.
    set seen [llength $::key_received]
    set deadline [expr {[clock milliseconds] + 5000}]
    while {[llength $::key_received] < [llength $sent] && [clock milliseconds] < $deadline} {
        update
        after 1
        if {[llength $::key_received] != $seen} {
            set seen [llength $::key_received]
            set deadline [expr {[clock milliseconds] + 5000}]
        }
    }
    set key_late {}
    foreach s $sent r $::key_received {
        if {$s ne "" && $r ne ""} { lappend key_late [expr {($r - $s) / 1000.0}] }
    }
    figure lines $::stream_lines
    figure job_ms $ms
    figure lines_per_s [expr {$::stream_lines / ($ms / 1000.0)}]
    distribution timer_late_ms $::timer_late
    distribution key_late_ms $key_late
}

set mode [lindex $argv 0]
switch -- $mode {
    loop {
        set file [lindex $argv 1]
        array set opt [list -redisplay end -top 397 {*}[lrange $argv 2 end]]
        build_window $opt(-top)
        loop_mode $file $opt(-redisplay)
    }
    jobs {
        set file [lindex $argv 1]
        array set opt [list -jobs 50 -top 397 {*}[lrange $argv 2 end]]
        build_window $opt(-top)
        jobs_mode $file $opt(-jobs)
    }
    stream {
        # Positional: Tk's own argument parsing would take a "--" away.
        lassign $argv -> sender top interval
        build_window $top
        stream_mode $sender [lrange $argv 4 end] $interval
    }
    default {
        puts stderr "usage: log_pane.tcl loop|jobs|stream ..."
        exit 2
    }
}
exit 0
