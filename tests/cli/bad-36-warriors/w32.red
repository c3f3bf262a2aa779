;name w32
;assert 1
 dat 0, 0
