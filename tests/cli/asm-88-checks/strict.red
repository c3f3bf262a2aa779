;name Strict
;assert 1
        mov 1, #2
        jmp #1
        dat #1, $2
        dat 5
        mul 1, 2
        mov.i 1, 2
        mov >1, 2
        dat #5
        dat #1, <2
        slt #1, #2
