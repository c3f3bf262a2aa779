;name Before
        mov 0, 1
;assert 0
;redcode-94
;assert 1
        dat 1
; redcode (an ordinary comment)
        dat 2
;redcode
        dat 3
;name Ignored? No: read while reading
