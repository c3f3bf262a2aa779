;assert 1
i for 0
 dat i, 0
 rof
