;assert 1
i for 65536
 dat i, 0
 rof
