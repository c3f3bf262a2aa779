;assert 1
;name busy
i for 1000000000
;trace
 rof
 dat 0, 0
