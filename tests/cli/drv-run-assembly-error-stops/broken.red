;name Broken
;assert 1
        mov 0, 1
        bogus 1, 2
