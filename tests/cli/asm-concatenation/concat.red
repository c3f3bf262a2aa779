;assert 1
n       for 3
cell&n  dat n, cell01
        rof
        jmp cell03
        mov z&q, 0
