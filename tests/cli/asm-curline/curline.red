;assert 1
        dat CURLINE, CURLINE+1
k       for 2
        jmp CURLINE-k
        rof
curline dat curline, 0
CURLINE dat 0, 0
