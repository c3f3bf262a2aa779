;redcode
;name Needs 8000
;assert CORESIZE == 8000
        mov 0, 1
