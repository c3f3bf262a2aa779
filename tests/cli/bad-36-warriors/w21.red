;name w21
;assert 1
 dat 0, 0
