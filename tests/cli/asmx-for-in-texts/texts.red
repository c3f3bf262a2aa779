;assert 1
once    equ for 2
        equ dat 1
        equ rof
        once
nest    equ for 2
        equ k for 2
        equ dat k, 7
        equ rof
        equ rof
        nest
none    equ for 0
        equ dat 1
        equ rof
        equ dat 2
        none
open    equ for 2
        equ dat CURLINE
        open
        dat 9
