;name w9
;assert 1
 dat 0, 0
