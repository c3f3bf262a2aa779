;assert CORESIZE % 4 == 0
step    equ (CORESIZE/4)
pair    equ mov 0, step
        equ dat 0, step*2
i       for 2
j       for 2
        mov i, j
        rof
        rof
        pair
skip    for 0
        dat 9, 9
        rof
