;name Sitting Duck
;author Tester
;assert 1
        dat 0, 0
