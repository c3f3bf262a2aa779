;name Twelve
;author Tester
;assert 1
        dat 0, 0
        dat 0, 0
        dat 0, 0
        dat 0, 0
        dat 0, 0
        dat 0, 0
        dat 0, 0
        dat 0, 0
        dat 0, 0
        dat 0, 0
        dat 0, 0
        dat 0, 0
