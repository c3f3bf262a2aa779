;assert 1
        for 300
        jmp }
        rof
