;redcode-94
        seq 1, 2
        sne 1, 2
        mov {1, 2
        mov.i {1, 2
