;redcode-94
        dat 0
