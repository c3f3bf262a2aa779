;assert 1
i for 1000000000
 dat i, 0
 rof
