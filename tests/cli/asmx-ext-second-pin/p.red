;redcode-94
;assert 1
        pin 3
        pin 4
        dat 0
