;name Imp
;author Tester
;assert 1
        mov 0, 1
