;assert CORESIZE == 8000
        dat 0
        for 2
        dat 1
