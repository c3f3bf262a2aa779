;redcode
;name Dier
;author cdb tests
;assert 1
        dat     #0, #0
