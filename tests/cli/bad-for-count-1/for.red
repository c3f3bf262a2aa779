;assert 1
i for 1
 dat i, 0
 rof
