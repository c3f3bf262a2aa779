;redcode
;name Idler
;author cdb tests
;assert 1
        jmp     0
