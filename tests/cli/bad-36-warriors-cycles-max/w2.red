;name w2
;assert 1
 dat 0, 0
