;name w11
;assert 1
 dat 0, 0
