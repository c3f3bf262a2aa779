;redcode-94
;assert 1
        mov *1, 2
