;name Marked
;assert 1
;trace
        mov 0, 1
;trace off
        dat 0
;break
        dat 1
        dat 2
