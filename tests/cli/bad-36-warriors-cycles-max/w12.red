;name w12
;assert 1
 dat 0, 0
