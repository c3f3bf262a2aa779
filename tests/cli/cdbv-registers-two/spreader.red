;redcode
;name Spreader
;author cdb tests
;assert 1
start   spl     >ptr
        jmp     start
ptr     dat     #0, #1
        for     30
        jmp     0
        rof
