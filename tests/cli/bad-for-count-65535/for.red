;assert 1
i for 65535
 dat i, 0
 rof
