;assert 1
        for 501
        dat 0
        rof
