;name w8
;assert 1
 dat 0, 0
