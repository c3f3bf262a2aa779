;name w1
;assert 1
 dat 0, 0
