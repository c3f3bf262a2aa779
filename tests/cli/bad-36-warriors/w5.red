;name w5
;assert 1
 dat 0, 0
