;name w20
;assert 1
 dat 0, 0
