;redcode-94
        seq 1
        nop
        dat 0
