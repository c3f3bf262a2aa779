;name Outside
;assert 1
        org 5
        dat 0
        dat 1
