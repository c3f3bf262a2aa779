;name w33
;assert 1
 dat 0, 0
